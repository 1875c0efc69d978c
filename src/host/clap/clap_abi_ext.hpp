/*
 * Fixes the memory layout of the function tables and records that a CLAP host and plug-in pass
 * across the binary boundary, so that two separately built modules agree on each byte. One side
 * asks the other for a table by its id string, reads the returned pointer as the matching struct
 * and calls through its members, with the clap_plugin or clap_host as first argument. Lists are
 * read by calling count, then get with an index, which fills a record supplied by the caller.
 * Member order and types are the contract, and the checks at the end guard them.
 */
#pragma once
// Our declarations of the CLAP 1.2.2 extension tables we offer or ask the host for, with their
// ids and constants, each struct checked against its measured size and member offsets.

#include "host/clap/clap_abi.hpp"

namespace hummerlin::host::clap {

// Ids are matched by their text, so a lookup has to compare characters. The other module holds its
// own copy of the string at another address, and comparing pointers would miss it.
inline constexpr const char* CLAP_EXT_AUDIO_PORTS = "clap.audio-ports";
inline constexpr const char* CLAP_EXT_AUDIO_PORTS_CONFIG = "clap.audio-ports-config";
inline constexpr const char* CLAP_EXT_NOTE_PORTS = "clap.note-ports";
inline constexpr const char* CLAP_EXT_PARAMS = "clap.params";
inline constexpr const char* CLAP_EXT_STATE = "clap.state";
inline constexpr const char* CLAP_EXT_LATENCY = "clap.latency";
inline constexpr const char* CLAP_EXT_TAIL = "clap.tail";
inline constexpr const char* CLAP_EXT_RENDER = "clap.render";
// The /2 belongs to the id. A lookup for the text without it is a different id and finds no match.
inline constexpr const char* CLAP_EXT_REMOTE_CONTROLS = "clap.remote-controls/2";
inline constexpr const char* CLAP_EXT_GUI = "clap.gui";
inline constexpr const char* CLAP_EXT_THREAD_CHECK = "clap.thread-check";
inline constexpr const char* CLAP_EXT_VOICE_INFO = "clap.voice-info";
inline constexpr const char* CLAP_EXT_TIMER_SUPPORT = "clap.timer-support";
inline constexpr const char* CLAP_EXT_POSIX_FD_SUPPORT = "clap.posix-fd-support";

inline constexpr std::uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1;
inline constexpr const char* CLAP_PORT_MONO = "mono";
inline constexpr const char* CLAP_PORT_STEREO = "stereo";

// Each dialect is one bit, so a port can offer several at once: CLAP and MIDI together are 1 | 2 =
// 3.
inline constexpr std::uint32_t CLAP_NOTE_DIALECT_CLAP = 1;
inline constexpr std::uint32_t CLAP_NOTE_DIALECT_MIDI = 2;
inline constexpr std::uint32_t CLAP_NOTE_DIALECT_MIDI_MPE = 4;
inline constexpr std::uint32_t CLAP_NOTE_DIALECT_MIDI2 = 8;

// Parameter flags are bits that combine in clap_param_info::flags. A stepped bypass switch that
// can be automated carries 1 | 16 | 32 = 49.
inline constexpr std::uint32_t CLAP_PARAM_IS_STEPPED = 1;
inline constexpr std::uint32_t CLAP_PARAM_IS_PERIODIC = 2;
inline constexpr std::uint32_t CLAP_PARAM_IS_HIDDEN = 4;
inline constexpr std::uint32_t CLAP_PARAM_IS_READONLY = 8;
inline constexpr std::uint32_t CLAP_PARAM_IS_BYPASS = 16;
inline constexpr std::uint32_t CLAP_PARAM_IS_AUTOMATABLE = 32;
// Bits 6 to 9 (64 to 512) have no name in this list, which is why the value jumps from 32 to 1024.
// CLAP gives those bits meanings of their own, so they are not free for private flags.
inline constexpr std::uint32_t CLAP_PARAM_IS_MODULATABLE = 1024;

// These are bits for the flags argument of clap_host_params::rescan, so new values and new display
// text can be reported in one call as 1 | 2 = 3.
inline constexpr std::uint32_t CLAP_PARAM_RESCAN_VALUES = 1;
inline constexpr std::uint32_t CLAP_PARAM_RESCAN_TEXT = 2;
inline constexpr std::uint32_t CLAP_PARAM_RESCAN_INFO = 4;
inline constexpr std::uint32_t CLAP_PARAM_RESCAN_ALL = 8;

// Render modes are plain alternatives and not bits. Realtime is 0, so testing the mode with a
// bitwise and can't detect it; compare for equality.
inline constexpr std::int32_t CLAP_RENDER_REALTIME = 0;
inline constexpr std::int32_t CLAP_RENDER_OFFLINE = 1;

// Window API names are passed as strings through the GUI table and in clap_window::api. Like the
// extension ids they must be compared by content.
inline constexpr const char* CLAP_WINDOW_API_WIN32 = "win32";
inline constexpr const char* CLAP_WINDOW_API_COCOA = "cocoa";
inline constexpr const char* CLAP_WINDOW_API_X11 = "x11";
inline constexpr const char* CLAP_WINDOW_API_WAYLAND = "wayland";

// Event bits combine for register_fd and modify_fd, and on_fd receives the ones that fired. A
// descriptor that is readable and in error arrives as 1 | 4 = 5, so test each bit separately.
inline constexpr std::uint32_t CLAP_POSIX_FD_READ = 1;
inline constexpr std::uint32_t CLAP_POSIX_FD_WRITE = 2;
inline constexpr std::uint32_t CLAP_POSIX_FD_ERROR = 4;

// This count sizes param_ids inside a shared record. Changing it would move is_for_preset and
// break the agreed layout.
inline constexpr std::size_t CLAP_REMOTE_CONTROLS_COUNT = 8;

// ---- Ports ----

struct clap_audio_port_info {
    // The id names the port independently of its index, so a lookup by id must not assume the two
    // numbers are equal.
    clap_id id;
    // Text is stored inside the record, not pointed to. A writer has to cut longer names so that
    // the terminating zero still fits within CLAP_NAME_SIZE bytes.
    char name[CLAP_NAME_SIZE];
    std::uint32_t flags;
    std::uint32_t channel_count;
    // Unlike name, this is only a pointer, so the string must outlive the call that fills the
    // record. The constants CLAP_PORT_MONO and CLAP_PORT_STEREO meet that, being string literals.
    const char* port_type;
    // Holds the id of the port in the opposite direction that may share its buffer for in-place
    // processing, or CLAP_INVALID_ID when there is none. Zero is a possible id, so clearing the
    // record does not mean "no pair".
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports {
    std::uint32_t(HUMMERLIN_CLAP_CALL* count)(const clap_plugin* plugin, bool is_input);
    // Inputs and outputs are indexed separately, each from 0 to count - 1 for the same is_input.
    // With one input and two outputs, index 1 is valid only when is_input is false.
    bool(HUMMERLIN_CLAP_CALL* get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
                                   clap_audio_port_info* info);
};

struct clap_audio_ports_config {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    std::uint32_t input_port_count;
    std::uint32_t output_port_count;
    // Decides whether the channel count and port type that follow describe a real main input.
    // Being one byte, it is followed by three bytes of padding before the next 32-bit member.
    bool has_main_input;
    std::uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    std::uint32_t main_output_channel_count;
    const char* main_output_port_type;
};

struct clap_plugin_audio_ports_config {
    std::uint32_t(HUMMERLIN_CLAP_CALL* count)(const clap_plugin* plugin);
    bool(HUMMERLIN_CLAP_CALL* get)(const clap_plugin* plugin, std::uint32_t index,
                                   clap_audio_ports_config* config);
    // Takes the id from a clap_audio_ports_config record, not the index used with get. A selection
    // can change the ports, so the lists read through clap_plugin_audio_ports have to be read
    // again afterwards.
    bool(HUMMERLIN_CLAP_CALL* select)(const clap_plugin* plugin, clap_id config_id);
};

struct clap_note_port_info {
    clap_id id;
    std::uint32_t supported_dialects;
    // Holds a single dialect bit, which should also be set in supported_dialects. With a supported
    // mask of 3, either 1 or 2 fits.
    std::uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};

struct clap_plugin_note_ports {
    std::uint32_t(HUMMERLIN_CLAP_CALL* count)(const clap_plugin* plugin, bool is_input);
    bool(HUMMERLIN_CLAP_CALL* get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
                                   clap_note_port_info* info);
};

// ---- Parameters ----

struct clap_param_info {
    // This id is how the other calls, events and saved automation refer to the parameter. It has
    // to stay the same when parameters are reordered, whereas the index is only good for walking
    // the list.
    clap_id id;
    std::uint32_t flags;
    // A pointer chosen by the plug-in which the host hands back in parameter events to spare a
    // lookup. The host must not dereference it, and the plug-in has to cope with null by falling
    // back to the id.
    void* cookie;
    char name[CLAP_NAME_SIZE];
    // A path that groups parameters, with levels separated by slashes. It is sized by
    // CLAP_PATH_SIZE and not CLAP_NAME_SIZE, and takes up 1024 of the record's 1320 bytes.
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params {
    std::uint32_t(HUMMERLIN_CLAP_CALL* count)(const clap_plugin* plugin);
    // Only this call takes an index; the value and text calls below take the id found in the
    // record. If index 3 reports id 1000, its value is asked for with 1000.
    bool(HUMMERLIN_CLAP_CALL* get_info)(const clap_plugin* plugin, std::uint32_t param_index,
                                        clap_param_info* param_info);
    bool(HUMMERLIN_CLAP_CALL* get_value)(const clap_plugin* plugin, clap_id param_id,
                                         double* out_value);
    // The caller owns the buffer, and out_buffer_capacity includes the terminating zero. A
    // capacity of 16 leaves room for 15 bytes of text.
    bool(HUMMERLIN_CLAP_CALL* value_to_text)(const clap_plugin* plugin, clap_id param_id,
                                             double value, char* out_buffer,
                                             std::uint32_t out_buffer_capacity);
    bool(HUMMERLIN_CLAP_CALL* text_to_value)(const clap_plugin* plugin, clap_id param_id,
                                             const char* param_value_text, double* out_value);
    // Exchanges parameter events without processing audio, taking changes from in and reporting
    // the plug-in's own through out. It must not run at the same time as the plug-in's process
    // call, as both touch the same parameter state.
    void(HUMMERLIN_CLAP_CALL* flush)(const clap_plugin* plugin, const clap_input_events* in,
                                     const clap_output_events* out);
};

struct clap_host_params {
    void(HUMMERLIN_CLAP_CALL* rescan)(const clap_host* host, std::uint32_t flags);
    void(HUMMERLIN_CLAP_CALL* clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);
    // Only asks for a flush. The host picks the moment and then calls clap_plugin_params::flush or
    // process, so the caller can't count on its changes having been delivered on return.
    void(HUMMERLIN_CLAP_CALL* request_flush)(const clap_host* host);
};

// ---- State, latency, tail, render, remote controls ----

struct clap_plugin_state {
    // A stream may accept or return fewer bytes than asked for, so save and load need to loop
    // until all data has passed. A single call that handles 100 of 300 bytes is not a failure.
    bool(HUMMERLIN_CLAP_CALL* save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool(HUMMERLIN_CLAP_CALL* load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_plugin_latency {
    // The delay is counted in samples, so the same number means a different time at another sample
    // rate: 480 is 10 ms at 48 kHz.
    std::uint32_t(HUMMERLIN_CLAP_CALL* get)(const clap_plugin* plugin);
};

struct clap_host_latency {
    void(HUMMERLIN_CLAP_CALL* changed)(const clap_host* host);
};

struct clap_plugin_tail {
    // Also counted in samples. Values from INT32_MAX upward mean an endless tail, so code that
    // adds this to a position must treat them apart or risk overflow.
    std::uint32_t(HUMMERLIN_CLAP_CALL* get)(const clap_plugin* plugin);
};

struct clap_host_tail {
    void(HUMMERLIN_CLAP_CALL* changed)(const clap_host* host);
};

struct clap_plugin_render {
    bool(HUMMERLIN_CLAP_CALL* has_hard_realtime_requirement)(const clap_plugin* plugin);
    bool(HUMMERLIN_CLAP_CALL* set)(const clap_plugin* plugin, std::int32_t mode);
};

struct clap_remote_controls_page {
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    // Slots are positional, one for each control on the page. An unused slot holds CLAP_INVALID_ID
    // and keeps its place, so the ids after it do not shift.
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset;
};

struct clap_plugin_remote_controls {
    std::uint32_t(HUMMERLIN_CLAP_CALL* count)(const clap_plugin* plugin);
    bool(HUMMERLIN_CLAP_CALL* get)(const clap_plugin* plugin, std::uint32_t page_index,
                                   clap_remote_controls_page* page);
};

// ---- GUI and the run-loop hooks it needs on Linux ----

struct clap_window {
    // Tells which union member is valid, so read it before the handle. The members share the same
    // storage, and reading another one would reinterpret the handle.
    const char* api;
    union {
        void* cocoa;
        // Unsigned long follows the platform, 4 bytes on 64-bit Windows and 8 on 64-bit Linux. The
        // union keeps the size of its pointers either way.
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // Width and height form a ratio and matter only when preserve_aspect_ratio is true. With 16
    // and 9, a width of 800 goes with a height of 450.
    std::uint32_t aspect_ratio_width;
    std::uint32_t aspect_ratio_height;
};

struct clap_plugin_gui {
    bool(HUMMERLIN_CLAP_CALL* is_api_supported)(const clap_plugin* plugin, const char* api,
                                                bool is_floating);
    bool(HUMMERLIN_CLAP_CALL* get_preferred_api)(const clap_plugin* plugin, const char** api,
                                                 bool* is_floating);
    // Sets up the GUI resources for the given API and mode, and must succeed before the sizing,
    // parenting and show calls. Each successful create is paired with destroy.
    bool(HUMMERLIN_CLAP_CALL* create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void(HUMMERLIN_CLAP_CALL* destroy)(const clap_plugin* plugin);
    bool(HUMMERLIN_CLAP_CALL* set_scale)(const clap_plugin* plugin, double scale);
    bool(HUMMERLIN_CLAP_CALL* get_size)(const clap_plugin* plugin, std::uint32_t* width,
                                        std::uint32_t* height);
    bool(HUMMERLIN_CLAP_CALL* can_resize)(const clap_plugin* plugin);
    bool(HUMMERLIN_CLAP_CALL* get_resize_hints)(const clap_plugin* plugin,
                                                clap_gui_resize_hints* hints);
    // Both pointers are input and output: the plug-in replaces the proposed size with the nearest
    // one it can use. The result is then passed to set_size, which does the actual resize.
    bool(HUMMERLIN_CLAP_CALL* adjust_size)(const clap_plugin* plugin, std::uint32_t* width,
                                           std::uint32_t* height);
    bool(HUMMERLIN_CLAP_CALL* set_size)(const clap_plugin* plugin, std::uint32_t width,
                                        std::uint32_t height);
    // For an embedded window, where is_floating was false at create. A floating window uses
    // set_transient instead, which only keeps it above the given window.
    bool(HUMMERLIN_CLAP_CALL* set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool(HUMMERLIN_CLAP_CALL* set_transient)(const clap_plugin* plugin, const clap_window* window);
    void(HUMMERLIN_CLAP_CALL* suggest_title)(const clap_plugin* plugin, const char* title);
    bool(HUMMERLIN_CLAP_CALL* show)(const clap_plugin* plugin);
    bool(HUMMERLIN_CLAP_CALL* hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
    void(HUMMERLIN_CLAP_CALL* resize_hints_changed)(const clap_host* host);
    // A true result means the host accepted the request, which it may carry out later, so the new
    // size need not be in force on return.
    bool(HUMMERLIN_CLAP_CALL* request_resize)(const clap_host* host, std::uint32_t width,
                                              std::uint32_t height);
    bool(HUMMERLIN_CLAP_CALL* request_show)(const clap_host* host);
    bool(HUMMERLIN_CLAP_CALL* request_hide)(const clap_host* host);
    // When was_destroyed is true the window is already gone, yet the host still has to call
    // clap_plugin_gui::destroy so that the plug-in can release the rest.
    void(HUMMERLIN_CLAP_CALL* closed)(const clap_host* host, bool was_destroyed);
};

struct clap_plugin_timer_support {
    void(HUMMERLIN_CLAP_CALL* on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
    // On success the host writes the new id through timer_id. The plug-in keeps it to tell its
    // timers apart in on_timer and to pass to unregister_timer.
    bool(HUMMERLIN_CLAP_CALL* register_timer)(const clap_host* host, std::uint32_t period_ms,
                                              clap_id* timer_id);
    bool(HUMMERLIN_CLAP_CALL* unregister_timer)(const clap_host* host, clap_id timer_id);
};

struct clap_plugin_posix_fd_support {
    void(HUMMERLIN_CLAP_CALL* on_fd)(const clap_plugin* plugin, int fd, std::uint32_t flags);
};

struct clap_host_posix_fd_support {
    // The descriptor itself is the key, with no separate id as timers have. Unregister it before
    // closing it, since the system may reuse the number for another file.
    bool(HUMMERLIN_CLAP_CALL* register_fd)(const clap_host* host, int fd, std::uint32_t flags);
    bool(HUMMERLIN_CLAP_CALL* modify_fd)(const clap_host* host, int fd, std::uint32_t flags);
    bool(HUMMERLIN_CLAP_CALL* unregister_fd)(const clap_host* host, int fd);
};

// ---- Host extensions we only keep ----

struct clap_host_thread_check {
    bool(HUMMERLIN_CLAP_CALL* is_main_thread)(const clap_host* host);
    bool(HUMMERLIN_CLAP_CALL* is_audio_thread)(const clap_host* host);
};

struct clap_host_voice_info {
    void(HUMMERLIN_CLAP_CALL* changed)(const clap_host* host);
};

struct clap_host_note_ports {
    std::uint32_t(HUMMERLIN_CLAP_CALL* supported_dialects)(const clap_host* host);
    void(HUMMERLIN_CLAP_CALL* rescan)(const clap_host* host, std::uint32_t flags);
};

// ---- Layout checks ----

HUMMERLIN_CLAP_SIZE(clap_audio_port_info, 288, 8);
// Offsets show where the compiler pads. The name ends at 4 + 256 = 260, channel_count ends at 268,
// and the pointer that follows needs a multiple of 8, so it starts at 272.
HUMMERLIN_CLAP_AT(clap_audio_port_info, id, 0);
HUMMERLIN_CLAP_AT(clap_audio_port_info, name, 4);
HUMMERLIN_CLAP_AT(clap_audio_port_info, flags, 260);
HUMMERLIN_CLAP_AT(clap_audio_port_info, channel_count, 264);
HUMMERLIN_CLAP_AT(clap_audio_port_info, port_type, 272);
HUMMERLIN_CLAP_AT(clap_audio_port_info, in_place_pair, 280);

// A table's size is 8 bytes for each function pointer, here 2 * 8 = 16. These figures hold only
// for 64-bit targets.
HUMMERLIN_CLAP_SIZE(clap_plugin_audio_ports, 16, 8);
HUMMERLIN_CLAP_AT(clap_plugin_audio_ports, count, 0);
HUMMERLIN_CLAP_AT(clap_plugin_audio_ports, get, 8);

HUMMERLIN_CLAP_SIZE(clap_audio_ports_config, 304, 8);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, id, 0);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, name, 4);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, input_port_count, 260);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, output_port_count, 264);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, has_main_input, 268);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, main_input_channel_count, 272);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, main_input_port_type, 280);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, has_main_output, 288);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, main_output_channel_count, 292);
HUMMERLIN_CLAP_AT(clap_audio_ports_config, main_output_port_type, 296);

HUMMERLIN_CLAP_SIZE(clap_plugin_audio_ports_config, 24, 8);
HUMMERLIN_CLAP_AT(clap_plugin_audio_ports_config, count, 0);
HUMMERLIN_CLAP_AT(clap_plugin_audio_ports_config, get, 8);
HUMMERLIN_CLAP_AT(clap_plugin_audio_ports_config, select, 16);

// With no pointer or double inside, this record aligns to 4 and its size stays at 12 + 256 = 268.
// An alignment of 8 would round it up to 272.
HUMMERLIN_CLAP_SIZE(clap_note_port_info, 268, 4);
HUMMERLIN_CLAP_AT(clap_note_port_info, id, 0);
HUMMERLIN_CLAP_AT(clap_note_port_info, supported_dialects, 4);
HUMMERLIN_CLAP_AT(clap_note_port_info, preferred_dialect, 8);
HUMMERLIN_CLAP_AT(clap_note_port_info, name, 12);

HUMMERLIN_CLAP_SIZE(clap_plugin_note_ports, 16, 8);
HUMMERLIN_CLAP_AT(clap_plugin_note_ports, count, 0);
HUMMERLIN_CLAP_AT(clap_plugin_note_ports, get, 8);

HUMMERLIN_CLAP_SIZE(clap_param_info, 1320, 8);
HUMMERLIN_CLAP_AT(clap_param_info, id, 0);
HUMMERLIN_CLAP_AT(clap_param_info, flags, 4);
HUMMERLIN_CLAP_AT(clap_param_info, cookie, 8);
HUMMERLIN_CLAP_AT(clap_param_info, name, 16);
HUMMERLIN_CLAP_AT(clap_param_info, module, 272);
// The name runs from 16 to 272 and the module from there to 272 + 1024 = 1296, already a multiple
// of 8, so no padding comes before the doubles.
HUMMERLIN_CLAP_AT(clap_param_info, min_value, 1296);
HUMMERLIN_CLAP_AT(clap_param_info, max_value, 1304);
HUMMERLIN_CLAP_AT(clap_param_info, default_value, 1312);

HUMMERLIN_CLAP_SIZE(clap_plugin_params, 48, 8);
HUMMERLIN_CLAP_AT(clap_plugin_params, count, 0);
HUMMERLIN_CLAP_AT(clap_plugin_params, get_info, 8);
HUMMERLIN_CLAP_AT(clap_plugin_params, get_value, 16);
HUMMERLIN_CLAP_AT(clap_plugin_params, value_to_text, 24);
HUMMERLIN_CLAP_AT(clap_plugin_params, text_to_value, 32);
HUMMERLIN_CLAP_AT(clap_plugin_params, flush, 40);

HUMMERLIN_CLAP_SIZE(clap_host_params, 24, 8);
HUMMERLIN_CLAP_AT(clap_host_params, rescan, 0);
HUMMERLIN_CLAP_AT(clap_host_params, clear, 8);
HUMMERLIN_CLAP_AT(clap_host_params, request_flush, 16);

HUMMERLIN_CLAP_SIZE(clap_plugin_state, 16, 8);
HUMMERLIN_CLAP_AT(clap_plugin_state, save, 0);
HUMMERLIN_CLAP_AT(clap_plugin_state, load, 8);

HUMMERLIN_CLAP_SIZE(clap_plugin_latency, 8, 8);
HUMMERLIN_CLAP_AT(clap_plugin_latency, get, 0);
HUMMERLIN_CLAP_SIZE(clap_host_latency, 8, 8);
HUMMERLIN_CLAP_AT(clap_host_latency, changed, 0);
HUMMERLIN_CLAP_SIZE(clap_plugin_tail, 8, 8);
HUMMERLIN_CLAP_AT(clap_plugin_tail, get, 0);
HUMMERLIN_CLAP_SIZE(clap_host_tail, 8, 8);
HUMMERLIN_CLAP_AT(clap_host_tail, changed, 0);

HUMMERLIN_CLAP_SIZE(clap_plugin_render, 16, 8);
HUMMERLIN_CLAP_AT(clap_plugin_render, has_hard_realtime_requirement, 0);
HUMMERLIN_CLAP_AT(clap_plugin_render, set, 8);

// Eight ids of 4 bytes run from 516 to 548, the bool takes byte 548, and three bytes of tail
// padding round the size up to 552.
HUMMERLIN_CLAP_SIZE(clap_remote_controls_page, 552, 4);
HUMMERLIN_CLAP_AT(clap_remote_controls_page, section_name, 0);
HUMMERLIN_CLAP_AT(clap_remote_controls_page, page_id, 256);
HUMMERLIN_CLAP_AT(clap_remote_controls_page, page_name, 260);
HUMMERLIN_CLAP_AT(clap_remote_controls_page, param_ids, 516);
HUMMERLIN_CLAP_AT(clap_remote_controls_page, is_for_preset, 548);

HUMMERLIN_CLAP_SIZE(clap_plugin_remote_controls, 16, 8);
HUMMERLIN_CLAP_AT(clap_plugin_remote_controls, count, 0);
HUMMERLIN_CLAP_AT(clap_plugin_remote_controls, get, 8);

HUMMERLIN_CLAP_SIZE(clap_window, 16, 8);
HUMMERLIN_CLAP_AT(clap_window, api, 0);
// All handle members must start at 8, right after the api pointer, because one side may write
// through a named member what the other reads as ptr.
HUMMERLIN_CLAP_AT(clap_window, cocoa, 8);
HUMMERLIN_CLAP_AT(clap_window, x11, 8);
HUMMERLIN_CLAP_AT(clap_window, win32, 8);
HUMMERLIN_CLAP_AT(clap_window, ptr, 8);
#if defined(_WIN32)
// The offset checks can't see a member's width, so x11 is measured separately for each platform.
static_assert(sizeof(clap_window::x11) == 4, "clap_window.x11 is 4 bytes on Win64");
#else
static_assert(sizeof(clap_window::x11) == 8, "clap_window.x11 is 8 bytes on Linux");
#endif

HUMMERLIN_CLAP_SIZE(clap_gui_resize_hints, 12, 4);
HUMMERLIN_CLAP_AT(clap_gui_resize_hints, can_resize_horizontally, 0);
HUMMERLIN_CLAP_AT(clap_gui_resize_hints, can_resize_vertically, 1);
HUMMERLIN_CLAP_AT(clap_gui_resize_hints, preserve_aspect_ratio, 2);
// The three bools fill bytes 0 to 2, and one byte of padding brings the first 32-bit member to 4.
HUMMERLIN_CLAP_AT(clap_gui_resize_hints, aspect_ratio_width, 4);
HUMMERLIN_CLAP_AT(clap_gui_resize_hints, aspect_ratio_height, 8);

HUMMERLIN_CLAP_SIZE(clap_plugin_gui, 120, 8);
// The offsets pin the order too. Swapping two members with the same signature, such as show and
// hide, would still compile and keep the size at 120, but calls would reach the wrong function.
HUMMERLIN_CLAP_AT(clap_plugin_gui, is_api_supported, 0);
HUMMERLIN_CLAP_AT(clap_plugin_gui, get_preferred_api, 8);
HUMMERLIN_CLAP_AT(clap_plugin_gui, create, 16);
HUMMERLIN_CLAP_AT(clap_plugin_gui, destroy, 24);
HUMMERLIN_CLAP_AT(clap_plugin_gui, set_scale, 32);
HUMMERLIN_CLAP_AT(clap_plugin_gui, get_size, 40);
HUMMERLIN_CLAP_AT(clap_plugin_gui, can_resize, 48);
HUMMERLIN_CLAP_AT(clap_plugin_gui, get_resize_hints, 56);
HUMMERLIN_CLAP_AT(clap_plugin_gui, adjust_size, 64);
HUMMERLIN_CLAP_AT(clap_plugin_gui, set_size, 72);
HUMMERLIN_CLAP_AT(clap_plugin_gui, set_parent, 80);
HUMMERLIN_CLAP_AT(clap_plugin_gui, set_transient, 88);
HUMMERLIN_CLAP_AT(clap_plugin_gui, suggest_title, 96);
HUMMERLIN_CLAP_AT(clap_plugin_gui, show, 104);
HUMMERLIN_CLAP_AT(clap_plugin_gui, hide, 112);

HUMMERLIN_CLAP_SIZE(clap_host_gui, 40, 8);
HUMMERLIN_CLAP_AT(clap_host_gui, resize_hints_changed, 0);
HUMMERLIN_CLAP_AT(clap_host_gui, request_resize, 8);
HUMMERLIN_CLAP_AT(clap_host_gui, request_show, 16);
HUMMERLIN_CLAP_AT(clap_host_gui, request_hide, 24);
HUMMERLIN_CLAP_AT(clap_host_gui, closed, 32);

HUMMERLIN_CLAP_SIZE(clap_plugin_timer_support, 8, 8);
HUMMERLIN_CLAP_AT(clap_plugin_timer_support, on_timer, 0);
HUMMERLIN_CLAP_SIZE(clap_host_timer_support, 16, 8);
HUMMERLIN_CLAP_AT(clap_host_timer_support, register_timer, 0);
HUMMERLIN_CLAP_AT(clap_host_timer_support, unregister_timer, 8);

HUMMERLIN_CLAP_SIZE(clap_plugin_posix_fd_support, 8, 8);
HUMMERLIN_CLAP_AT(clap_plugin_posix_fd_support, on_fd, 0);
HUMMERLIN_CLAP_SIZE(clap_host_posix_fd_support, 24, 8);
HUMMERLIN_CLAP_AT(clap_host_posix_fd_support, register_fd, 0);
HUMMERLIN_CLAP_AT(clap_host_posix_fd_support, modify_fd, 8);
HUMMERLIN_CLAP_AT(clap_host_posix_fd_support, unregister_fd, 16);

HUMMERLIN_CLAP_SIZE(clap_host_thread_check, 16, 8);
HUMMERLIN_CLAP_AT(clap_host_thread_check, is_main_thread, 0);
HUMMERLIN_CLAP_AT(clap_host_thread_check, is_audio_thread, 8);

HUMMERLIN_CLAP_SIZE(clap_host_voice_info, 8, 8);
HUMMERLIN_CLAP_AT(clap_host_voice_info, changed, 0);

HUMMERLIN_CLAP_SIZE(clap_host_note_ports, 16, 8);
HUMMERLIN_CLAP_AT(clap_host_note_ports, supported_dialects, 0);
HUMMERLIN_CLAP_AT(clap_host_note_ports, rescan, 8);

} // namespace hummerlin::host::clap
