/*
 * Fixes the tables and records that pass between a host and a plug-in. Control starts at the entry
 * table, whose get_factory leads to the factory; that creates a clap_plugin bound to a clap_host,
 * and the host then drives it through its function pointers. Each block is one clap_process,
 * pointing to audio buffers, transport and event lists. Apart from the entry table's, the
 * functions take their own table as first argument, which is how they find their state. The checks
 * at the end assume 8-byte pointers, so a 32-bit build stops there.
 */
#pragma once
// Our declarations of the CLAP 1.2.2 plug-in ABI: core objects, processing, events and streams.
// Written from measured layouts; every struct is checked below against its known size and the
// offset of each member, so a wrong member type or order fails to compile rather than to load.
// Extension tables are in clap_abi_ext.hpp.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) || defined(__CYGWIN__)
// Both sides of a function pointer must agree on the calling convention, so it is part of each
// pointer's type and does not depend on compiler switches.
#define HUMMERLIN_CLAP_CALL __cdecl
#else
#define HUMMERLIN_CLAP_CALL
#endif

namespace hummerlin::host::clap {

using clap_id = std::uint32_t;
using clap_process_status = std::int32_t;
using clap_beattime = std::int64_t;
using clap_sectime = std::int64_t;

inline constexpr std::uint32_t CLAP_VERSION_MAJOR = 1;
inline constexpr std::uint32_t CLAP_VERSION_MINOR = 2;
inline constexpr std::uint32_t CLAP_VERSION_REVISION = 2;
// Capacities in bytes, so a terminated name holds at most 255 bytes of text and a path 1023.
inline constexpr std::size_t CLAP_NAME_SIZE = 256;
inline constexpr std::size_t CLAP_PATH_SIZE = 1024;
// Zero is a usable id, so test for "no id" against this value and not against 0.
inline constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;
// Beat positions are fixed-point integers with 31 fractional bits: 1.5 beats is stored as
// 3221225472, and dividing by this factor gives 1.5 back. The 64-bit type leaves room for about 4
// billion beats either way.
inline constexpr double CLAP_BEATTIME_FACTOR = 2147483648.0;
// The same scale for seconds: 0.25 s is stored as 536870912.
inline constexpr double CLAP_SECTIME_FACTOR = 2147483648.0;

// Compare ids by content, not by address: host and plug-in are separate binaries with their own
// copies of the string.
inline constexpr const char* CLAP_PLUGIN_FACTORY_ID = "clap.plugin-factory";

// At 12 bytes with 4-byte alignment, it leaves a 4-byte gap before a pointer that follows, so in
// the tables below the next member sits at offset 16.
struct clap_version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};
// Members named clap_version need the type under a second name.
using clap_version_t = clap_version;

inline constexpr clap_version CLAP_VERSION{CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR,
                                           CLAP_VERSION_REVISION};

// The first table a host sees in a plug-in binary. init must have succeeded before get_factory is
// used, and deinit ends that use.
struct clap_plugin_entry {
    clap_version_t clap_version;
    bool(HUMMERLIN_CLAP_CALL* init)(const char* plugin_path);
    void(HUMMERLIN_CLAP_CALL* deinit)();
    // The result is untyped: the id asked for decides which struct to cast it to, and null means
    // there is no such factory.
    const void*(HUMMERLIN_CLAP_CALL* get_factory)(const char* factory_id);
};

struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // An array of C strings that ends with a null pointer; there is no separate count.
    const char* const* features;
};

// Declared ahead because the plug-in and factory tables name these types through pointers before
// they are defined.
struct clap_host;
struct clap_process;

// Calls come in a fixed order: init, activate, start_processing, any number of process calls,
// stop_processing, deactivate, destroy. Processing calls belong to the audio thread, activation
// and destruction to the main thread.
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    // Belongs to the plug-in, which finds its own object through it; the host leaves it alone.
    void* plugin_data;
    bool(HUMMERLIN_CLAP_CALL* init)(const clap_plugin* plugin);
    void(HUMMERLIN_CLAP_CALL* destroy)(const clap_plugin* plugin);
    // The frame limits hold until deactivate, so buffers can be sized here. With limits of 1 and
    // 512, a block of 512 frames is allowed and one of 513 is not.
    bool(HUMMERLIN_CLAP_CALL* activate)(const clap_plugin* plugin, double sample_rate,
                                        std::uint32_t min_frames_count,
                                        std::uint32_t max_frames_count);
    void(HUMMERLIN_CLAP_CALL* deactivate)(const clap_plugin* plugin);
    bool(HUMMERLIN_CLAP_CALL* start_processing)(const clap_plugin* plugin);
    void(HUMMERLIN_CLAP_CALL* stop_processing)(const clap_plugin* plugin);
    void(HUMMERLIN_CLAP_CALL* reset)(const clap_plugin* plugin);
    clap_process_status(HUMMERLIN_CLAP_CALL* process)(const clap_plugin* plugin,
                                                      const clap_process* process);
    // As with get_factory, the id decides the type behind the pointer, and null means not
    // supported.
    const void*(HUMMERLIN_CLAP_CALL* get_extension)(const clap_plugin* plugin, const char* id);
    // The host's answer to clap_host::request_callback, a way for other threads to get work done
    // on the main thread.
    void(HUMMERLIN_CLAP_CALL* on_main_thread)(const clap_plugin* plugin);
};

struct clap_plugin_factory {
    std::uint32_t(HUMMERLIN_CLAP_CALL* get_plugin_count)(const clap_plugin_factory* factory);
    // The index must be below get_plugin_count().
    const clap_plugin_descriptor*(HUMMERLIN_CLAP_CALL* get_plugin_descriptor)(
        const clap_plugin_factory* factory, std::uint32_t index);
    // The new plug-in still needs its init call, and the caller ends its life with destroy. The
    // plug-in keeps using the host table, which must therefore outlive it.
    const clap_plugin*(HUMMERLIN_CLAP_CALL* create_plugin)(const clap_plugin_factory* factory,
                                                           const clap_host* host,
                                                           const char* plugin_id);
};

// The counterpart of clap_plugin, filled in by the host. host_data is the host's own pointer,
// which the plug-in does not interpret.
struct clap_host {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void*(HUMMERLIN_CLAP_CALL* get_extension)(const clap_host* host,
                                                    const char* extension_id);
    // The three request functions only ask: they return at once and the host acts later.
    void(HUMMERLIN_CLAP_CALL* request_restart)(const clap_host* host);
    void(HUMMERLIN_CLAP_CALL* request_process)(const clap_host* host);
    void(HUMMERLIN_CLAP_CALL* request_callback)(const clap_host* host);
};

// ---- Events ----

inline constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;
// Bits for clap_event_header::flags, which can be combined: a live event not to be recorded has 3.
inline constexpr std::uint32_t CLAP_EVENT_IS_LIVE = 1;
inline constexpr std::uint32_t CLAP_EVENT_DONT_RECORD = 2;

// Running numbers, not bits, so compare them for equality. They have this meaning only in the core
// event space; check space_id before type.
inline constexpr std::uint16_t CLAP_EVENT_NOTE_ON = 0;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_OFF = 1;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_CHOKE = 2;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_END = 3;
inline constexpr std::uint16_t CLAP_EVENT_NOTE_EXPRESSION = 4;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_VALUE = 5;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_MOD = 6;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_GESTURE_BEGIN = 7;
inline constexpr std::uint16_t CLAP_EVENT_PARAM_GESTURE_END = 8;
inline constexpr std::uint16_t CLAP_EVENT_TRANSPORT = 9;
inline constexpr std::uint16_t CLAP_EVENT_MIDI = 10;
inline constexpr std::uint16_t CLAP_EVENT_MIDI_SYSEX = 11;
inline constexpr std::uint16_t CLAP_EVENT_MIDI2 = 12;

// Bits that tell which transport members hold data. Flags of 19 (1 + 2 + 16) mean tempo and beat
// positions are given and the transport is playing, while the seconds and time signature members
// must not be relied on.
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_TEMPO = 1;
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 2;
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 4;
inline constexpr std::uint32_t CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 8;
inline constexpr std::uint32_t CLAP_TRANSPORT_IS_PLAYING = 16;
inline constexpr std::uint32_t CLAP_TRANSPORT_IS_RECORDING = 32;
inline constexpr std::uint32_t CLAP_TRANSPORT_IS_LOOP_ACTIVE = 64;
inline constexpr std::uint32_t CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 128;

// Starts every event struct below, so a list can hand out header pointers that the reader casts by
// space_id and type. size counts the whole event with this header, 40 for a clap_event_note.
struct clap_event_header {
    std::uint32_t size;
    // Sample offset from the start of the block, so it stays below the block's frames_count.
    std::uint32_t time;
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};

// A note_id, port_index, channel or key of -1 is a wildcard that matches any value, which is why
// these members are signed.
struct clap_event_note {
    clap_event_header header;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double velocity;
};

// expression_id selects what value means and in which range it lies; the four note members take
// wildcards as in clap_event_note.
struct clap_event_note_expression {
    clap_event_header header;
    std::int32_t expression_id;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

struct clap_event_midi {
    clap_event_header header;
    std::uint16_t port_index;
    // Raw MIDI bytes, status first. Three are stored even for a shorter message.
    std::uint8_t data[3];
};

struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    // With wildcards here the change is for the whole parameter; a specific note limits it to that
    // voice.
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

// Has the layout of clap_event_param_value but another meaning: amount is added to the parameter's
// value and does not replace it. A value of 0.5 with an amount of 0.2 acts as 0.7, and an amount
// of 0 later brings back 0.5.
struct clap_event_param_mod {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double amount;
};

// Serves both the begin and the end of a gesture; header.type tells them apart.
struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

// Used in two ways: as the state at the start of a block through clap_process::transport, and as
// an event in the list for a change within the block.
struct clap_event_transport {
    clap_event_header header;
    std::uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    // Tempo change per sample, in force until the next transport event.
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    // A position in beats, in the same fixed-point scale as song_pos_beats.
    clap_beattime bar_start;
    std::int32_t bar_number;
    std::uint16_t tsig_num;
    std::uint16_t tsig_denom;
};

// A read-only view that the host implements. Indices run from 0 to size() - 1 in order of time,
// and the events are to be used only during the call that passed the list.
struct clap_input_events {
    void* ctx;
    std::uint32_t(HUMMERLIN_CLAP_CALL* size)(const clap_input_events* list);
    const clap_event_header*(HUMMERLIN_CLAP_CALL* get)(const clap_input_events* list,
                                                       std::uint32_t index);
};

struct clap_output_events {
    void* ctx;
    // Takes a copy, so the event may live on the caller's stack. False means it was not accepted.
    // Push in order of time.
    bool(HUMMERLIN_CLAP_CALL* try_push)(const clap_output_events* list,
                                        const clap_event_header* event);
};

// ---- Processing ----

inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0;
// Results of 1 and above tell the host how far it may stop calling process; 0 alone reports a
// failure.
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3;
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

// One of the two data pointers is used, by sample format, and it is indexed by channel first:
// data32[1][5] is sample 5 of the second channel.
struct clap_audio_buffer {
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    // One bit per channel, a hint that all its samples are equal: 2 marks channel 1. The samples
    // must still be written.
    std::uint64_t constant_mask;
};

struct clap_process {
    // A running sample counter, or -1 if the host has none.
    std::int64_t steady_time;
    std::uint32_t frames_count;
    // Null when the host has no transport to report, so test it before reading.
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    // Unlike the inputs not const, because the plug-in also sets constant_mask here. The counts
    // below give the number of ports, not of channels.
    clap_audio_buffer* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

// ---- Streams ----

struct clap_istream {
    void* ctx;
    // Returns the bytes read, 0 at the end and -1 on error. Fewer than asked is normal, so callers
    // loop: after 60 of 100 bytes, ask for the other 40.
    std::int64_t(HUMMERLIN_CLAP_CALL* read)(const clap_istream* stream, void* buffer,
                                            std::uint64_t size);
};

struct clap_ostream {
    void* ctx;
    // May also take fewer bytes than offered, so the caller goes on from the first byte not
    // written.
    std::int64_t(HUMMERLIN_CLAP_CALL* write)(const clap_ostream* stream, const void* buffer,
                                             std::uint64_t size);
};

// ---- Layout checks ----

#define HUMMERLIN_CLAP_SIZE(type, bytes, align)                                                    \
    static_assert(sizeof(type) == (bytes) && alignof(type) == (align), #type " size/alignment")
// Catches what a size check cannot: two pointers swapped within a struct leave its size as it was.
#define HUMMERLIN_CLAP_AT(type, member, offset)                                                    \
    static_assert(offsetof(type, member) == (offset), #type "." #member " offset")

HUMMERLIN_CLAP_SIZE(clap_version, 12, 4);
HUMMERLIN_CLAP_AT(clap_version, major, 0);
HUMMERLIN_CLAP_AT(clap_version, minor, 4);
HUMMERLIN_CLAP_AT(clap_version, revision, 8);

// 12 bytes of version, 4 of padding and three 8-byte pointers make 40.
HUMMERLIN_CLAP_SIZE(clap_plugin_entry, 40, 8);
HUMMERLIN_CLAP_AT(clap_plugin_entry, clap_version, 0);
HUMMERLIN_CLAP_AT(clap_plugin_entry, init, 16);
HUMMERLIN_CLAP_AT(clap_plugin_entry, deinit, 24);
HUMMERLIN_CLAP_AT(clap_plugin_entry, get_factory, 32);

HUMMERLIN_CLAP_SIZE(clap_plugin_factory, 24, 8);
HUMMERLIN_CLAP_AT(clap_plugin_factory, get_plugin_count, 0);
HUMMERLIN_CLAP_AT(clap_plugin_factory, get_plugin_descriptor, 8);
HUMMERLIN_CLAP_AT(clap_plugin_factory, create_plugin, 16);

// The version and its padding take 16 bytes, and nine pointers make it 88.
HUMMERLIN_CLAP_SIZE(clap_plugin_descriptor, 88, 8);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, clap_version, 0);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, id, 16);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, name, 24);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, vendor, 32);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, url, 40);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, manual_url, 48);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, support_url, 56);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, version, 64);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, description, 72);
HUMMERLIN_CLAP_AT(clap_plugin_descriptor, features, 80);

// Twelve pointers and no padding. A function added or moved would make one side call the wrong
// slot.
HUMMERLIN_CLAP_SIZE(clap_plugin, 96, 8);
HUMMERLIN_CLAP_AT(clap_plugin, desc, 0);
HUMMERLIN_CLAP_AT(clap_plugin, plugin_data, 8);
HUMMERLIN_CLAP_AT(clap_plugin, init, 16);
HUMMERLIN_CLAP_AT(clap_plugin, destroy, 24);
HUMMERLIN_CLAP_AT(clap_plugin, activate, 32);
HUMMERLIN_CLAP_AT(clap_plugin, deactivate, 40);
HUMMERLIN_CLAP_AT(clap_plugin, start_processing, 48);
HUMMERLIN_CLAP_AT(clap_plugin, stop_processing, 56);
HUMMERLIN_CLAP_AT(clap_plugin, reset, 64);
HUMMERLIN_CLAP_AT(clap_plugin, process, 72);
HUMMERLIN_CLAP_AT(clap_plugin, get_extension, 80);
HUMMERLIN_CLAP_AT(clap_plugin, on_main_thread, 88);

HUMMERLIN_CLAP_SIZE(clap_host, 88, 8);
HUMMERLIN_CLAP_AT(clap_host, clap_version, 0);
HUMMERLIN_CLAP_AT(clap_host, host_data, 16);
HUMMERLIN_CLAP_AT(clap_host, name, 24);
HUMMERLIN_CLAP_AT(clap_host, vendor, 32);
HUMMERLIN_CLAP_AT(clap_host, url, 40);
HUMMERLIN_CLAP_AT(clap_host, version, 48);
HUMMERLIN_CLAP_AT(clap_host, get_extension, 56);
HUMMERLIN_CLAP_AT(clap_host, request_restart, 64);
HUMMERLIN_CLAP_AT(clap_host, request_process, 72);
HUMMERLIN_CLAP_AT(clap_host, request_callback, 80);

HUMMERLIN_CLAP_SIZE(clap_event_header, 16, 4);
HUMMERLIN_CLAP_AT(clap_event_header, size, 0);
HUMMERLIN_CLAP_AT(clap_event_header, time, 4);
HUMMERLIN_CLAP_AT(clap_event_header, space_id, 8);
HUMMERLIN_CLAP_AT(clap_event_header, type, 10);
HUMMERLIN_CLAP_AT(clap_event_header, flags, 12);

// The key ends at 26 and the double needs a multiple of 8, so bytes 26 to 31 are padding.
HUMMERLIN_CLAP_SIZE(clap_event_note, 40, 8);
HUMMERLIN_CLAP_AT(clap_event_note, header, 0);
HUMMERLIN_CLAP_AT(clap_event_note, note_id, 16);
HUMMERLIN_CLAP_AT(clap_event_note, port_index, 20);
HUMMERLIN_CLAP_AT(clap_event_note, channel, 22);
HUMMERLIN_CLAP_AT(clap_event_note, key, 24);
HUMMERLIN_CLAP_AT(clap_event_note, velocity, 32);

HUMMERLIN_CLAP_SIZE(clap_event_note_expression, 40, 8);
HUMMERLIN_CLAP_AT(clap_event_note_expression, header, 0);
HUMMERLIN_CLAP_AT(clap_event_note_expression, expression_id, 16);
HUMMERLIN_CLAP_AT(clap_event_note_expression, note_id, 20);
HUMMERLIN_CLAP_AT(clap_event_note_expression, port_index, 24);
HUMMERLIN_CLAP_AT(clap_event_note_expression, channel, 26);
HUMMERLIN_CLAP_AT(clap_event_note_expression, key, 28);
HUMMERLIN_CLAP_AT(clap_event_note_expression, value, 32);

// The data ends at byte 21 and is rounded up to 24, since the header asks for 4-byte alignment.
HUMMERLIN_CLAP_SIZE(clap_event_midi, 24, 4);
HUMMERLIN_CLAP_AT(clap_event_midi, header, 0);
HUMMERLIN_CLAP_AT(clap_event_midi, port_index, 16);
HUMMERLIN_CLAP_AT(clap_event_midi, data, 18);

// Two gaps here: 4 bytes before the cookie pointer and 6 before value.
HUMMERLIN_CLAP_SIZE(clap_event_param_value, 56, 8);
HUMMERLIN_CLAP_AT(clap_event_param_value, header, 0);
HUMMERLIN_CLAP_AT(clap_event_param_value, param_id, 16);
HUMMERLIN_CLAP_AT(clap_event_param_value, cookie, 24);
HUMMERLIN_CLAP_AT(clap_event_param_value, note_id, 32);
HUMMERLIN_CLAP_AT(clap_event_param_value, port_index, 36);
HUMMERLIN_CLAP_AT(clap_event_param_value, channel, 38);
HUMMERLIN_CLAP_AT(clap_event_param_value, key, 40);
HUMMERLIN_CLAP_AT(clap_event_param_value, value, 48);

HUMMERLIN_CLAP_SIZE(clap_event_param_mod, 56, 8);
HUMMERLIN_CLAP_AT(clap_event_param_mod, header, 0);
HUMMERLIN_CLAP_AT(clap_event_param_mod, param_id, 16);
HUMMERLIN_CLAP_AT(clap_event_param_mod, cookie, 24);
HUMMERLIN_CLAP_AT(clap_event_param_mod, note_id, 32);
HUMMERLIN_CLAP_AT(clap_event_param_mod, port_index, 36);
HUMMERLIN_CLAP_AT(clap_event_param_mod, channel, 38);
HUMMERLIN_CLAP_AT(clap_event_param_mod, key, 40);
HUMMERLIN_CLAP_AT(clap_event_param_mod, amount, 48);

HUMMERLIN_CLAP_SIZE(clap_event_param_gesture, 20, 4);
HUMMERLIN_CLAP_AT(clap_event_param_gesture, header, 0);
HUMMERLIN_CLAP_AT(clap_event_param_gesture, param_id, 16);

// After the gap at 20 the members pack tightly, and the two 16-bit signature members fill the end
// exactly.
HUMMERLIN_CLAP_SIZE(clap_event_transport, 104, 8);
HUMMERLIN_CLAP_AT(clap_event_transport, header, 0);
HUMMERLIN_CLAP_AT(clap_event_transport, flags, 16);
HUMMERLIN_CLAP_AT(clap_event_transport, song_pos_beats, 24);
HUMMERLIN_CLAP_AT(clap_event_transport, song_pos_seconds, 32);
HUMMERLIN_CLAP_AT(clap_event_transport, tempo, 40);
HUMMERLIN_CLAP_AT(clap_event_transport, tempo_inc, 48);
HUMMERLIN_CLAP_AT(clap_event_transport, loop_start_beats, 56);
HUMMERLIN_CLAP_AT(clap_event_transport, loop_end_beats, 64);
HUMMERLIN_CLAP_AT(clap_event_transport, loop_start_seconds, 72);
HUMMERLIN_CLAP_AT(clap_event_transport, loop_end_seconds, 80);
HUMMERLIN_CLAP_AT(clap_event_transport, bar_start, 88);
HUMMERLIN_CLAP_AT(clap_event_transport, bar_number, 96);
HUMMERLIN_CLAP_AT(clap_event_transport, tsig_num, 100);
HUMMERLIN_CLAP_AT(clap_event_transport, tsig_denom, 102);

HUMMERLIN_CLAP_SIZE(clap_input_events, 24, 8);
HUMMERLIN_CLAP_AT(clap_input_events, ctx, 0);
HUMMERLIN_CLAP_AT(clap_input_events, size, 8);
HUMMERLIN_CLAP_AT(clap_input_events, get, 16);

HUMMERLIN_CLAP_SIZE(clap_output_events, 16, 8);
HUMMERLIN_CLAP_AT(clap_output_events, ctx, 0);
HUMMERLIN_CLAP_AT(clap_output_events, try_push, 8);

HUMMERLIN_CLAP_SIZE(clap_audio_buffer, 32, 8);
HUMMERLIN_CLAP_AT(clap_audio_buffer, data32, 0);
HUMMERLIN_CLAP_AT(clap_audio_buffer, data64, 8);
HUMMERLIN_CLAP_AT(clap_audio_buffer, channel_count, 16);
HUMMERLIN_CLAP_AT(clap_audio_buffer, latency, 20);
HUMMERLIN_CLAP_AT(clap_audio_buffer, constant_mask, 24);

// The 4 bytes after frames_count are padding; the two counts share one 8-byte slot and leave none.
HUMMERLIN_CLAP_SIZE(clap_process, 64, 8);
HUMMERLIN_CLAP_AT(clap_process, steady_time, 0);
HUMMERLIN_CLAP_AT(clap_process, frames_count, 8);
HUMMERLIN_CLAP_AT(clap_process, transport, 16);
HUMMERLIN_CLAP_AT(clap_process, audio_inputs, 24);
HUMMERLIN_CLAP_AT(clap_process, audio_outputs, 32);
HUMMERLIN_CLAP_AT(clap_process, audio_inputs_count, 40);
HUMMERLIN_CLAP_AT(clap_process, audio_outputs_count, 44);
HUMMERLIN_CLAP_AT(clap_process, in_events, 48);
HUMMERLIN_CLAP_AT(clap_process, out_events, 56);

HUMMERLIN_CLAP_SIZE(clap_istream, 16, 8);
HUMMERLIN_CLAP_AT(clap_istream, ctx, 0);
HUMMERLIN_CLAP_AT(clap_istream, read, 8);

HUMMERLIN_CLAP_SIZE(clap_ostream, 16, 8);
HUMMERLIN_CLAP_AT(clap_ostream, ctx, 0);
HUMMERLIN_CLAP_AT(clap_ostream, write, 8);

} // namespace hummerlin::host::clap
