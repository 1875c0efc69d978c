// The gui extension. The editor is a child window of the host's window at a fixed size; on
// Linux it is an X11 child driven from the host's run loop (a frame timer and a watch on the
// display connection), so a host without timer support gets a refused create, not a window
// that never draws.

#include "host/clap/clap_extensions.hpp"
#include "host/clap/clap_instance.hpp"

#include <cmath>
#include <cstring>

namespace hummerlin::host::clap {
namespace {

#if defined(_WIN32)
// This string is both what gui_get_preferred_api hands out and what api_supported compares
// against, so the advertised and the accepted API cannot drift apart.
constexpr const char* WINDOW_API = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* WINDOW_API = CLAP_WINDOW_API_X11;
#endif

// Compares the text, not the pointer, because the host passes its own copy of the API name. The
// null test has to come before strcmp, and a floating window is refused whatever the API.
bool api_supported(const char* api, bool is_floating) noexcept {
    return api != nullptr && !is_floating && std::strcmp(api, WINDOW_API) == 0;
}

// Reads the window member that belongs to WINDOW_API. The members share storage in a union, so the
// caller must have checked the window's api first, as gui_set_parent does.
std::uintptr_t parent_handle(const clap_window& w) noexcept {
#if defined(_WIN32)
    return reinterpret_cast<std::uintptr_t>(w.win32);
#else
    return static_cast<std::uintptr_t>(w.x11);
#endif
}

bool HUMMERLIN_CLAP_CALL gui_is_api_supported(const clap_plugin* p, const char* api,
                                              bool is_floating) {
    return ClapInstance::from(p) != nullptr && api_supported(api, is_floating);
}

bool HUMMERLIN_CLAP_CALL gui_get_preferred_api(const clap_plugin* p, const char** api,
                                               bool* is_floating) {
    // Both out pointers are checked before either is written, so a refused call leaves the host's
    // variables as they were.
    if (ClapInstance::from(p) == nullptr || api == nullptr || is_floating == nullptr) {
        return false;
    }
    *api = WINDOW_API;
    *is_floating = false;
    return true;
}

// Opens no window: it checks that one could be opened and sets the flag that gui_set_parent
// requires. The window itself needs a parent and appears only there.
bool HUMMERLIN_CLAP_CALL gui_create(const clap_plugin* p, const char* api, bool is_floating) {
    ClapInstance* self = ClapInstance::from(p);
    // A repeated create before set_parent is harmless: only an open window refuses it.
    if (self == nullptr || !api_supported(api, is_floating) || self->editor() == nullptr ||
        self->editor()->is_open()) {
        return false;
    }
#if !defined(_WIN32)
    // Checked at this point so that gui_set_parent can call register_timer without null tests of
    // its own. Loosening this test would let that call go through a null pointer.
    const clap_host_timer_support* timer = self->host_extensions().timer;
    if (timer == nullptr || timer->register_timer == nullptr ||
        timer->unregister_timer == nullptr) {
        return false;
    }
#endif
    self->gui().created = true;
    return true;
}

void HUMMERLIN_CLAP_CALL gui_destroy(const clap_plugin* p) {
    if (ClapInstance* self = ClapInstance::from(p)) {
        self->destroy_gui();
    }
}

bool HUMMERLIN_CLAP_CALL gui_set_scale(const clap_plugin* p, double scale) {
    ClapInstance* self = ClapInstance::from(p);
    // NaN and the infinities fail isfinite; zero and negative scales fail the comparison. The
    // editor then has the last word on a scale that passes, through the result of
    // set_scale_factor.
    if (self == nullptr || self->editor() == nullptr || !std::isfinite(scale) || !(scale > 0.0)) {
        return false;
    }
    return self->editor()->set_scale_factor(static_cast<float>(scale));
}

bool HUMMERLIN_CLAP_CALL gui_get_size(const clap_plugin* p, std::uint32_t* width,
                                      std::uint32_t* height) {
    ClapInstance* self = ClapInstance::from(p);
    if (self == nullptr || width == nullptr || height == nullptr) {
        return false;
    }
    // Works without an editor too: editor_host_size then falls back to the size held in the editor
    // state, at scale 1.
    self->editor_host_size(*width, *height);
    return true;
}

// Fills the three table slots that share this signature: can_resize, show and hide.
bool HUMMERLIN_CLAP_CALL gui_false(const clap_plugin*) {
    return false;
}

// The editor has one size per scale: hosts are told it cannot be resized, in either direction.
bool HUMMERLIN_CLAP_CALL gui_get_resize_hints(const clap_plugin* p, clap_gui_resize_hints* hints) {
    if (ClapInstance::from(p) == nullptr || hints == nullptr) {
        return false;
    }
    *hints = clap_gui_resize_hints{false, false, false, 1, 1};
    return true;
}

bool HUMMERLIN_CLAP_CALL gui_adjust_size(const clap_plugin*, std::uint32_t*, std::uint32_t*) {
    return false;
}

// Changes nothing. It accepts just the size that gui_get_size reports at the current scale: with a
// logical size of 800 x 600 and a scale of 1.5, 1200 x 900 is accepted and 1200 x 901 is refused.
bool HUMMERLIN_CLAP_CALL gui_set_size(const clap_plugin* p, std::uint32_t width,
                                      std::uint32_t height) {
    ClapInstance* self = ClapInstance::from(p);
    if (self == nullptr) {
        return false;
    }
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    self->editor_host_size(w, h);
    return width == w && height == h;
}

bool HUMMERLIN_CLAP_CALL gui_set_parent(const clap_plugin* p, const clap_window* window) {
    ClapInstance* self = ClapInstance::from(p);
    // A set created flag also proves that the editor exists, since gui_create refuses without one.
    // That is why the editor is dereferenced below with no null test.
    if (self == nullptr || window == nullptr || !self->gui().created ||
        !api_supported(window->api, false)) {
        return false;
    }
    EditorBridge& editor = *self->editor();
    // A second parent is refused while the window is open, which keeps the running window together
    // with its timer and fd watch.
    if (editor.is_open()) {
        return false;
    }
    // The host calls this through a C function table, so an exception from opening the window must
    // end here as a plain failure.
    try {
        // Passing the instance makes it the receiver of the editor's gestures, which come back
        // through send_begin, send_value and send_end. Nothing is registered with the host yet, so
        // a failure needs no undoing.
        if (!editor.open(parent_handle(*window), *self)) {
            return false;
        }
    } catch (...) {
        return false;
    }
#if !defined(_WIN32)
    const HostExtensions& ext = self->host_extensions();
    GuiHosting& gui = self->gui();
    clap_id id = CLAP_INVALID_ID;
    // On Linux the window must not stay open without its timer, so a refused registration closes
    // it again. The created flag stays set, and the host may call set_parent once more.
    if (!ext.timer->register_timer(self->host(), EDITOR_FRAME_MS, &id)) {
        editor.close();
        return false;
    }
    // Recorded only after the host has accepted the timer: destroy_gui unregisters by these
    // fields, and timer_on_timer matches incoming ids against them.
    gui.timer_registered = true;
    gui.timer_id = id;
    // Without an fd watch the frame timer still pumps the window's events.
    const int fd = editor.event_fd();
    // A negative fd means there is nothing to watch. If the host lacks the extension or refuses
    // the fd, watched_fd stays at -1, so destroy_gui will not unregister a watch that was never
    // set.
    if (fd >= 0 && ext.posix_fd != nullptr && ext.posix_fd->register_fd != nullptr &&
        ext.posix_fd->register_fd(self->host(), fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR)) {
        gui.watched_fd = fd;
    }
#endif
    return true;
}

bool HUMMERLIN_CLAP_CALL gui_set_transient(const clap_plugin*, const clap_window*) {
    return false;
}

void HUMMERLIN_CLAP_CALL gui_suggest_title(const clap_plugin*, const char*) {}

void HUMMERLIN_CLAP_CALL timer_on_timer(const clap_plugin* p, clap_id timer_id) {
    ClapInstance* self = ClapInstance::from(p);
    // Ticks for another timer id are dropped, as are ticks that arrive after destroy_gui has reset
    // the hosting state.
    if (self == nullptr || !self->gui().timer_registered || timer_id != self->gui().timer_id) {
        return;
    }
    if (EditorBridge* editor = self->editor(); editor != nullptr && editor->is_open()) {
        editor->on_timer();
    }
}

void HUMMERLIN_CLAP_CALL posix_on_fd(const clap_plugin* p, int fd, std::uint32_t) {
    ClapInstance* self = ClapInstance::from(p);
    // The test for a negative fd is needed because watched_fd is -1 while nothing is watched;
    // without it, a call with -1 would match. The event flags are ignored, so readable and error
    // events are handled alike.
    if (self == nullptr || fd < 0 || fd != self->gui().watched_fd) {
        return;
    }
    if (EditorBridge* editor = self->editor(); editor != nullptr && editor->is_open()) {
        editor->on_fd_ready();
    }
}

} // namespace

// The size and the scale both come from the editor when there is one, otherwise from the editor
// state with a scale of 1. A logical width of 800 at scale 2 gives 1600.
void ClapInstance::editor_host_size(std::uint32_t& width, std::uint32_t& height) const noexcept {
    const lib::EditorSize size =
        editor_ ? editor_->logical_size() : core_.params().editor_state()->size();
    const float scale = editor_ ? editor_->scale_factor() : 1.0f;
    // Clamps before the cast to unsigned: a length of -1 would otherwise turn into 4294967295.
    const auto side = [scale](std::uint32_t logical) {
        const std::int32_t v = lib::physical_length(logical, scale);
        return v > 0 ? static_cast<std::uint32_t>(v) : 0u;
    };
    width = side(size.width);
    height = side(size.height);
}

// Called by gui_destroy and by the destructor, in either case possibly with no gui created. The
// host registrations go first, while the window that supplied them is still open, so the host has
// no timer or fd left to report for a closed window.
void ClapInstance::destroy_gui() noexcept {
    if (!gui_.created) {
        return;
    }
    const HostExtensions& ext = host_ext_;
    if (gui_.watched_fd >= 0 && ext.posix_fd != nullptr && ext.posix_fd->unregister_fd != nullptr) {
        ext.posix_fd->unregister_fd(host_, gui_.watched_fd);
    }
    if (gui_.timer_registered && ext.timer != nullptr && ext.timer->unregister_timer != nullptr) {
        ext.timer->unregister_timer(host_, gui_.timer_id);
    }
    if (editor_ && editor_->is_open()) {
        editor_->close();
    }
    // Back to the defaults: a second call returns at once, and late timer or fd callbacks no
    // longer match anything.
    gui_ = GuiHosting{};
}

// The initialisers are positional, so their order must follow the fields of clap_plugin_gui.
// Swapping two entries of the same signature would still compile.
const clap_plugin_gui GUI_EXTENSION{gui_is_api_supported,
                                    gui_get_preferred_api,
                                    gui_create,
                                    gui_destroy,
                                    gui_set_scale,
                                    gui_get_size,
                                    gui_false,
                                    gui_get_resize_hints,
                                    gui_adjust_size,
                                    gui_set_size,
                                    gui_set_parent,
                                    gui_set_transient,
                                    gui_suggest_title,
                                    gui_false,
                                    gui_false};

const clap_plugin_timer_support TIMER_SUPPORT_EXTENSION{timer_on_timer};
const clap_plugin_posix_fd_support POSIX_FD_SUPPORT_EXTENSION{posix_on_fd};

} // namespace hummerlin::host::clap
