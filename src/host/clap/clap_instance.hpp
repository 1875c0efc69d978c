#pragma once
// One CLAP plug-in instance: the clap_plugin object the host holds, the shared PluginCore behind
// it, the host extensions found at init, the editor and its gesture queue. The extension tables
// (clap_extensions.hpp) reach the instance through clap_plugin::plugin_data.

#include "host/clap/clap_abi_ext.hpp"
#include "host/clap/gesture_queue.hpp"
#include "host/clap/key_owners.hpp"
#include "host/clap/thru_queue.hpp"
#include "host/editor_bridge.hpp"
#include "host/plugin_core.hpp"
#include "host/validated_gestures.hpp"

#include <memory>
#include <optional>

namespace hummerlin::host::clap {

/// Room for outgoing MIDI events reserved per instance.

const clap_plugin_descriptor& plugin_descriptor() noexcept;

/// Host extension tables asked for at init; each may be null (host without it).
struct HostExtensions {
    const clap_host_gui* gui = nullptr;
    const clap_host_latency* latency = nullptr;
    const clap_host_params* params = nullptr;
    const clap_host_voice_info* voice_info = nullptr;
    const clap_host_thread_check* thread_check = nullptr;
    const clap_host_timer_support* timer = nullptr;
    const clap_host_posix_fd_support* posix_fd = nullptr;
    const clap_host_note_ports* note_ports = nullptr;
    const clap_host_tail* tail = nullptr;
};

/// How notes reach the host's note port, chosen at activation from the dialects it takes.
enum class NoteDialect : std::uint8_t { Clap, Midi, None };

/// The dialect for a host's `supported_dialects` answer (`nullopt`: the host does not say).
NoteDialect choose_note_dialect(std::optional<std::uint32_t> supported) noexcept;

/// The dialects (CLAP_NOTE_DIALECT_CLAP and _MIDI bits) thru events may take at the host's note
/// output: those it says it takes, or both when it does not say.
std::uint32_t thru_dialects(std::optional<std::uint32_t> supported) noexcept;

/// The editor window's hosting state (main thread only).
struct GuiHosting {
    bool created = false;
    bool timer_registered = false;
    clap_id timer_id = CLAP_INVALID_ID;
    int watched_fd = -1;
};

class ClapInstance final : public ValidatedGestures {
public:
    explicit ClapInstance(const clap_host* host);
    ~ClapInstance() override;
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin* abi() const noexcept { return &plugin_; }
    /// The instance behind a host's plug-in pointer, or null for a null pointer.
    static ClapInstance* from(const clap_plugin* plugin) noexcept {
        return plugin ? static_cast<ClapInstance*>(plugin->plugin_data) : nullptr;
    }

    const clap_host* host() const noexcept { return host_; }
    const HostExtensions& host_extensions() const noexcept { return host_ext_; }
    PluginCore& core() noexcept { return core_; }
    GestureQueue& gestures() noexcept { return gestures_; }
    EditorBridge* editor() noexcept { return editor_.get(); }
    GuiHosting& gui() noexcept { return gui_; }

    /// Read by the audio thread; written at activation, while no processing runs.
    NoteDialect note_dialect() const noexcept { return note_dialect_; }
    /// MIDI thru (audio thread; the dialects are set at activation).
    ThruQueue& thru() noexcept { return thru_; }
    KeyOwners& key_owners() noexcept { return key_owners_; }

    void set_render_mode(ProcessMode mode) noexcept;
    ProcessMode render_mode() const noexcept { return render_mode_; }

    // Plug-in object entry points, behind the static functions of the clap_plugin table.
    bool init() noexcept;
    bool activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames) noexcept;
    void deactivate() noexcept;
    bool start_processing() noexcept;
    void stop_processing() noexcept;
    void reset() noexcept;
    clap_process_status process(const clap_process& process) noexcept;
    void flush(const clap_input_events* in, const clap_output_events* out) noexcept;

    /// Host-side editor size (logical size x scale factor).
    void editor_host_size(std::uint32_t& width, std::uint32_t& height) const noexcept;
    /// Closes the editor window and drops its timer and fd watch; nothing when not created.
    void destroy_gui() noexcept;

private:
    // ValidatedGestures, called on the GUI thread by the editor.
    void send_begin(lib::ParamIndex param) override;
    void send_value(lib::ParamIndex param, float normalized) override;
    void send_end(lib::ParamIndex param) override;

    void queue_gesture(const GestureEvent& e) noexcept;
    void notify_tail_change() noexcept;

    clap_plugin plugin_;
    const clap_host* host_;
    HostExtensions host_ext_;
    bool initialized_ = false;
    ProcessMode render_mode_ = ProcessMode::Realtime;
    NoteDialect note_dialect_ = NoteDialect::Clap;
    std::uint32_t reported_tail_ = 0; // audio thread: the tail the host was last told of
    // Set by activate and reset, cleared by the next process, which ends the thru notes the
    // host was left with; all three run on the audio thread or while none runs.
    bool end_thru_pending_ = false;
    PluginCore core_;
    GestureQueue gestures_;
    ThruQueue thru_;
    KeyOwners key_owners_;
    std::unique_ptr<EditorBridge> editor_;
    GuiHosting gui_;
};

} // namespace hummerlin::host::clap
