// The clap_plugin table and the instance's lifecycle: init, activation, processing state.

#include "host/clap/clap_instance.hpp"

#include "host/clap/clap_extensions.hpp"
#include "host/param_table.hpp"

#include <cmath>
#include <limits>

namespace hummerlin::host::clap {
namespace {

bool HUMMERLIN_CLAP_CALL plugin_init(const clap_plugin* p) {
    ClapInstance* self = ClapInstance::from(p);
    return self != nullptr && self->init();
}

void HUMMERLIN_CLAP_CALL plugin_destroy(const clap_plugin* p) {
    // The clap_plugin is a member of the instance, so the host's pointer is dead after this call.
    // A null pointer is harmless, as delete ignores it.
    delete ClapInstance::from(p);
}

bool HUMMERLIN_CLAP_CALL plugin_activate(const clap_plugin* p, double sample_rate,
                                         std::uint32_t min_frames, std::uint32_t max_frames) {
    ClapInstance* self = ClapInstance::from(p);
    return self != nullptr && self->activate(sample_rate, min_frames, max_frames);
}

void HUMMERLIN_CLAP_CALL plugin_deactivate(const clap_plugin* p) {
    if (ClapInstance* self = ClapInstance::from(p)) {
        self->deactivate();
    }
}

bool HUMMERLIN_CLAP_CALL plugin_start_processing(const clap_plugin* p) {
    ClapInstance* self = ClapInstance::from(p);
    return self != nullptr && self->start_processing();
}

void HUMMERLIN_CLAP_CALL plugin_stop_processing(const clap_plugin* p) {
    if (ClapInstance* self = ClapInstance::from(p)) {
        self->stop_processing();
    }
}

void HUMMERLIN_CLAP_CALL plugin_reset(const clap_plugin* p) {
    if (ClapInstance* self = ClapInstance::from(p)) {
        self->reset();
    }
}

clap_process_status HUMMERLIN_CLAP_CALL plugin_process(const clap_plugin* p,
                                                       const clap_process* process) {
    ClapInstance* self = ClapInstance::from(p);
    if (self == nullptr || process == nullptr) {
        return CLAP_PROCESS_ERROR;
    }
    return self->process(*process);
}

const void* HUMMERLIN_CLAP_CALL plugin_get_extension(const clap_plugin* p, const char* id) {
    // The answer does not depend on the instance's state; the instance is looked up only to refuse
    // a null plug-in. A null id is handled by find_extension.
    return ClapInstance::from(p) != nullptr ? find_extension(id) : nullptr;
}

void HUMMERLIN_CLAP_CALL plugin_on_main_thread(const clap_plugin*) {}

// The cast is unchecked, so T must be the table type that belongs to the id. A null host, or one
// without get_extension, simply counts as having no extensions.
template <typename T> const T* host_extension(const clap_host* host, const char* id) noexcept {
    if (host == nullptr || host->get_extension == nullptr) {
        return nullptr;
    }
    return static_cast<const T*>(host->get_extension(host, id));
}

} // namespace

// plugin_data holds the address of this object, so the instance must stay where it was built. The
// editor is given the processor's parameters and meter, which works because core_ is declared
// before editor_: it is built earlier and destroyed later. The host pointer is only stored; the
// first calls to the host come in init.
ClapInstance::ClapInstance(const clap_host* host)
    : plugin_{&plugin_descriptor(),
              this,
              plugin_init,
              plugin_destroy,
              plugin_activate,
              plugin_deactivate,
              plugin_start_processing,
              plugin_stop_processing,
              plugin_reset,
              plugin_process,
              plugin_get_extension,
              plugin_on_main_thread},
      host_(host),
      editor_(make_editor_bridge(core_.processor().params(), core_.processor().meter())) {}

ClapInstance::~ClapInstance() {
    // Must run in the destructor's body, while the editor, the host tables and the hosting state
    // it uses are still alive.
    destroy_gui();
}

// A missing extension does not make init fail. Its pointer stays null, and code that uses it has
// to test for that.
bool ClapInstance::init() noexcept {
    host_ext_.gui = host_extension<clap_host_gui>(host_, CLAP_EXT_GUI);
    host_ext_.latency = host_extension<clap_host_latency>(host_, CLAP_EXT_LATENCY);
    host_ext_.params = host_extension<clap_host_params>(host_, CLAP_EXT_PARAMS);
    host_ext_.voice_info = host_extension<clap_host_voice_info>(host_, CLAP_EXT_VOICE_INFO);
    host_ext_.thread_check = host_extension<clap_host_thread_check>(host_, CLAP_EXT_THREAD_CHECK);
    host_ext_.timer = host_extension<clap_host_timer_support>(host_, CLAP_EXT_TIMER_SUPPORT);
    host_ext_.posix_fd =
        host_extension<clap_host_posix_fd_support>(host_, CLAP_EXT_POSIX_FD_SUPPORT);
    host_ext_.note_ports = host_extension<clap_host_note_ports>(host_, CLAP_EXT_NOTE_PORTS);
    host_ext_.tail = host_extension<clap_host_tail>(host_, CLAP_EXT_TAIL);
    // Opens the way for activate, which refuses to run before this is set.
    initialized_ = true;
    return true;
}

// The mode is kept in render_mode_ for the next activation and, if the core already has a setup,
// written into that as well. Before the first activation there may be no setup, and storing the
// mode is then enough.
void ClapInstance::set_render_mode(ProcessMode mode) noexcept {
    render_mode_ = mode;
    if (auto setup = core_.setup()) {
        setup->mode = mode;
        core_.set_setup(*setup);
    }
}

// The rate test is written as negated comparisons so that NaN, for which each comparison is false,
// is refused too. A rate of 1e39 is refused because it exceeds the largest float, about 3.4e38.
// The minimum block size is not used.
bool ClapInstance::activate(double sample_rate, std::uint32_t, std::uint32_t max_frames) noexcept {
    // A rate the processor cannot hold as a positive finite f32 is refused outright.
    if (!initialized_ || core_.is_active() || !(sample_rate > 0.0) ||
        !(sample_rate <= std::numeric_limits<float>::max())) {
        return false;
    }
    // An empty optional and a value of 0 mean different things: a host that does not say gets CLAP
    // notes, while one that answers 0 gets none.
    std::optional<std::uint32_t> dialects;
    if (host_ext_.note_ports != nullptr && host_ext_.note_ports->supported_dialects != nullptr) {
        dialects = host_ext_.note_ports->supported_dialects(host_);
    }
    // Notes from the core go out in one dialect, while thru events may use each one the host
    // takes. Both come from the same answer: a host that takes CLAP and MIDI gets CLAP notes, and
    // thru events in either.
    note_dialect_ = choose_note_dialect(dialects);
    thru_.set_dialects(thru_dialects(dialects));
    end_thru_pending_ = true;
    // This function is noexcept, so an exception escaping from the core would end the process. The
    // handler deactivates the core and reports failure instead.
    try {
        core_.set_setup({static_cast<float>(sample_rate), max_frames, render_mode_});
        // The same value that tail_get returns. It is recorded here, before processing starts, as
        // the one the host knows.
        reported_tail_ = core_.tail_samples();
        return core_.activate();
    } catch (...) {
        core_.deactivate();
        return false;
    }
}

// Undoes the steps in reverse: processing ends before the core is deactivated, even if the host
// did not call stop_processing.
void ClapInstance::deactivate() noexcept {
    core_.set_processing(false);
    core_.deactivate();
}

// Refused until activate has succeeded. The core is reset on each start, so a stop followed by a
// start does not carry on from the old state.
bool ClapInstance::start_processing() noexcept {
    if (!core_.is_active()) {
        return false;
    }
    core_.set_processing(true);
    core_.reset();
    return true;
}

void ClapInstance::stop_processing() noexcept {
    core_.set_processing(false);
}

// Ignored while inactive, which loses nothing for the thru notes: activate sets the same pending
// flag.
void ClapInstance::reset() noexcept {
    if (core_.is_active()) {
        core_.reset();
        end_thru_pending_ = true;
    }
}

// Asks for a flush only when the queue took the gesture. The request lets the host fetch gestures
// through the params flush when no process call is running to deliver them.
void ClapInstance::queue_gesture(const GestureEvent& e) noexcept {
    if (gestures_.push(e) && host_ext_.params != nullptr &&
        host_ext_.params->request_flush != nullptr) {
        host_ext_.params->request_flush(host_);
    }
}

// CLAP wins when both are offered or the host does not say. MIDI is used when it is offered
// without CLAP, and an answer with neither bit gives None.
NoteDialect choose_note_dialect(std::optional<std::uint32_t> supported) noexcept {
    if (!supported || (*supported & CLAP_NOTE_DIALECT_CLAP) != 0) {
        return NoteDialect::Clap;
    }
    // A host that takes MIDI but not CLAP notes would read a CLAP velocity of 0..1 as 0 or 1.
    return (*supported & CLAP_NOTE_DIALECT_MIDI) != 0 ? NoteDialect::Midi : NoteDialect::None;
}

// Drops dialects that thru does not handle: an answer of MIDI and MIDI2 leaves MIDI alone, and an
// answer of 0 stays 0, so nothing is allowed.
std::uint32_t thru_dialects(std::optional<std::uint32_t> supported) noexcept {
    constexpr std::uint32_t BOTH = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    return supported ? *supported & BOTH : BOTH;
}

void ClapInstance::send_begin(lib::ParamIndex param) {
    // The 0.0 only fills the value field; a begin carries no value, and neither does an end.
    queue_gesture({GestureKind::Begin, host_param(param).id, 0.0});
}

void ClapInstance::send_value(lib::ParamIndex param, float normalized) {
    const HostParam& hp = host_param(param);
    // The editor works in normalized values, the host in the parameter's CLAP range: with a
    // clap_max of 4, a normalized 0.5 is queued as 2.0.
    queue_gesture({GestureKind::Value, hp.id, static_cast<double>(normalized) * hp.clap_max()});
}

void ClapInstance::send_end(lib::ParamIndex param) {
    queue_gesture({GestureKind::End, host_param(param).id, 0.0});
}

} // namespace hummerlin::host::clap
