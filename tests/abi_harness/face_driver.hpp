#pragma once
// One host-side interface over both faces, for what must hold whatever the format: choose a
// layout, activate, automate a parameter, process a block, reset, save and load, ask the tail.
// What the host receives comes back as one record, so a test body runs unchanged over both
// faces. Processing a block of the caller's buffers (run) allocates nothing in the driver, so
// the real-time test calls it on its audio thread.

#include "abi_harness.hpp"
#include "float_mode.hpp"

#include "lib/parameter_gestures.hpp"
#include "lib/parameter_specs.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hummerlin::abi_test {

enum class HostEventKind { NoteOn, NoteOff, Bend, Other };

struct HostEvent {
    HostEventKind kind = HostEventKind::Other;
    std::uint32_t time = 0;
    // What names a note: hosts match a note-off to its note-on by port, channel and key, or by
    // the note id (-1 for none; MIDI messages carry none).
    int port = 0;
    int channel = 0;
    int key = -1;
    int note_id = -1;
    int velocity = 0;     // 7-bit, as a MIDI receiver gets it
    int bend = 8192;      // 14-bit
    bool as_midi = false; // (CLAP) a MIDI message, not a note event
};

/// Whether `off` ends the note `on` began for every host, whichever fields it matches by.
inline bool ends_note(const HostEvent& on, const HostEvent& off) noexcept {
    return off.port == on.port && off.channel == on.channel && off.key == on.key &&
           off.note_id == on.note_id;
}

struct BlockResult {
    std::vector<HostEvent> events;
    bool error = false;
    /// CLAP: the plug-in answered "continue if not quiet"; VST3 has no such answer.
    bool may_sleep_when_quiet = true;
    /// VST3: every output channel was flagged silent.
    bool output_flagged_silent = false;
};

inline constexpr std::uint32_t DRIVER_MAX_BLOCK = 8192;

/// What a block's call answered, beside the events (see FaceDriver::run).
struct BlockStatus {
    bool error = false;
    bool may_sleep_when_quiet = true;
    bool output_flagged_silent = false;
    /// The floating-point mode the host's event and parameter lists found in the plug-in's
    /// calls of them during the block.
    tests::FlushSeen flush_seen;
};

/// Whether the host hands the plug-in its input list (CLAP input events, VST3 parameter
/// changes) or, as a broken host might, none at all.
enum class InputLists { Given, Missing };

class FaceDriver {
public:
    virtual ~FaceDriver() = default;
    virtual const char* name() const = 0;

    // ---- activation (main thread) and processing state (audio thread)

    /// CLAP: selects the audio-ports configuration of `channels` for the next activation (the
    /// plug-in starts mono). VST3 arranges its buses on activation, so this only answers true.
    virtual bool choose_layout(std::uint32_t channels) = 0;
    /// Activation alone, for blocks of up to `max_block` frames; VST3 arranges its buses for
    /// `channels`.
    virtual bool activate_only(double rate, std::uint32_t max_block, std::uint32_t channels) = 0;
    /// False when the plug-in refuses.
    virtual bool deactivate() = 0;
    /// Starts or stops processing, as a host's audio thread does around its blocks; false when
    /// the plug-in refuses.
    virtual bool set_processing(bool on) = 0;
    /// Activates and starts processing.
    bool activate(double rate, std::uint32_t max_block, std::uint32_t channels = 1) {
        return activate_only(rate, max_block, channels) && set_processing(true);
    }
    /// Stops processing and deactivates; false when the plug-in refuses to deactivate.
    bool stop() {
        set_processing(false);
        return deactivate();
    }

    // ---- the audio thread's blocks

    /// A normalised value the host sends with the next block, at frame `time`.
    virtual void automate(lib::ParamIndex p, double normalized, std::uint32_t time = 0) = 0;
    /// A note the host sends to the plug-in's note input with the next block, at frame `time`
    /// (`velocity` 0: a note-off), as a MIDI message or as a CLAP note event. False when the
    /// face takes no notes (VST3).
    virtual bool send_note(int channel, int key, int velocity, std::uint32_t time,
                           bool as_midi) = 0;
    /// One block of `n` frames of `buffers` with what was automated since the last block;
    /// `silent` is what a host's silence detection says of it (VST3 input silence flags). What
    /// the host received stays readable through event_count and event until the next block.
    virtual BlockStatus run(tests::AudioBuffers& buffers, std::uint32_t n, bool silent = false,
                            InputLists lists = InputLists::Given) = 0;
    /// What was automated since the last block, handed over with no audio, as a host does
    /// while it has none to process: CLAP's params flush, VST3's process call of 0 samples
    /// without buffers. What the host received is read as after run.
    virtual void flush() = 0;
    virtual std::size_t event_count() const = 0;
    virtual HostEvent event(std::size_t i) const = 0;
    /// One block of `n` mono samples from `in`, through run, with the events collected.
    BlockResult process(const float* in, std::uint32_t n, bool silent);
    /// What hosts do on a transport stop and start, or a reset request.
    virtual void reset() = 0;

    // ---- the host's main thread

    /// A value the host sets on its main-thread side: VST3's edit controller (the processor
    /// gets it with a later block); CLAP has no such side, so this only answers true.
    virtual bool main_set(lib::ParamIndex p, double normalized) = 0;
    /// The normalised value the host reads on its main thread; false when the plug-in refuses.
    virtual bool main_get(lib::ParamIndex p, double& normalized) = 0;
    /// The current value to text and back, as a host's parameter list does.
    virtual bool text_round_trip(lib::ParamIndex p) = 0;
    /// The state as saved; false when the plug-in refuses.
    virtual bool save_state(std::string& out) = 0;
    /// Loads `bytes`, handing the plug-in at most `max_read` bytes per read call.
    virtual bool load_state(const std::string& bytes, std::size_t max_read) = 0;
    std::string save() {
        std::string s;
        save_state(s);
        return s;
    }
    bool load(const std::string& bytes) { return load_state(bytes, SIZE_MAX); }
    virtual std::uint32_t tail() = 0;
    /// Times the plug-in told the host its tail changed (CLAP), or 0.
    virtual int tail_changes() const = 0;

    // ---- the editor's side

    /// Where the editor's parameter gestures go.
    virtual lib::ParameterGestures& editor_gestures() = 0;
    /// VST3: every value the editor performs is posted to `to` (slot = parameter index), as a
    /// host passes them on to the processor. CLAP's gestures reach the processor inside the
    /// plug-in, so nothing is posted.
    virtual void forward_performed_edits(tests::ParamMailbox* to) = 0;
    /// Edits the host's component handler was told of (VST3); CLAP has no handler.
    virtual std::optional<int> performed_edits() const = 0;

private:
    tests::AudioBuffers mono_{1, DRIVER_MAX_BLOCK}; // for process
};

/// A CLAP host that takes `note_dialects` (no note-ports extension when absent).
std::unique_ptr<FaceDriver>
make_clap_driver(std::optional<std::uint32_t> note_dialects = std::nullopt);
std::unique_ptr<FaceDriver> make_vst3_driver();

/// Both faces, for tests that run one body over each.
std::vector<std::unique_ptr<FaceDriver>> both_faces();

/// A face by name, for test suites parameterised over both: each case makes its own drivers.
struct Face {
    const char* name; // "Clap", "Vst3": a test name's suffix
    std::unique_ptr<FaceDriver> (*make)();
    // Test names carry the printed parameter: its name, never the bytes of its pointers.
    friend void PrintTo(const Face& f, std::ostream* os) { *os << f.name; }
};
extern const std::array<Face, 2> FACES;

} // namespace hummerlin::abi_test
