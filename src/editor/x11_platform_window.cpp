// The X11/GLX window shell. The editor opens its own connection to the X server, so its events
// arrive on a descriptor of its own that the host's run loop can watch, and creates its window
// as a child of the host's window (X window ids are server-wide). X errors on this connection
// are trapped rather than left to Xlib's default handler, which would end the host process.

#include "editor/platform_window.hpp"
#include "editor/screen_limit.hpp"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace hummerlin::editor {
namespace {

// Trap for X errors on one connection while it lives; errors on other connections go to the
// handler that was installed before. GUI thread only, like all of the shell.
class ErrorTrap {
public:
    // Traps nest: the constructor puts aside the display and failure flag of the trap around it,
    // and the destructor puts them back. Traps must therefore end in the reverse order of their
    // creation, as scoped locals do.
    explicit ErrorTrap(Display* display) : previous_display_(trapped_), previous_failed_(failed_) {
        trapped_ = display;
        failed_ = false;
        previous_handler_ = XSetErrorHandler(&ErrorTrap::handle);
        // A nested trap finds this same handler already installed. Recording it as the outer
        // handler would make handle call itself without end for an error on another connection.
        if (previous_handler_ != &ErrorTrap::handle) {
            outer_handler_ = previous_handler_;
        }
    }
    ~ErrorTrap() {
        // X errors arrive asynchronously, so the round trip collects those of requests still under
        // way while the handler is in place. Restoring the handler first would let a late error
        // reach the previous one.
        XSync(trapped_, False);
        XSetErrorHandler(previous_handler_);
        trapped_ = previous_display_;
        // A failure inside a nested trap also counts for the one around it, so build sees errors
        // raised within make_current and restore_current.
        failed_ = previous_failed_ || failed_;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    /// Flushes the requests so far and tells whether any of them failed.
    bool failed() {
        XSync(trapped_, False);
        return failed_;
    }

private:
    static int handle(Display* display, XErrorEvent* event) {
        if (display == trapped_) {
            failed_ = true;
            return 0;
        }
        return outer_handler_ != nullptr ? outer_handler_(display, event) : 0;
    }

    // Xlib's error callback carries no user pointer, so the state it needs is static and shared by
    // all traps; the members below hold what the destructor restores.
    static inline Display* trapped_ = nullptr;
    static inline bool failed_ = false;
    static inline int (*outer_handler_)(Display*, XErrorEvent*) = nullptr;
    Display* previous_display_;
    bool previous_failed_;
    int (*previous_handler_)(Display*, XErrorEvent*) = nullptr;
};

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned);

// The keys the editor can use; with Control, Alt or Super held a key is the host's shortcut.
std::optional<KeyEvent> editor_key(XKeyEvent& event) {
    if ((event.state & (ControlMask | Mod1Mask | Mod4Mask)) != 0) {
        return std::nullopt;
    }
    const bool shift = (event.state & ShiftMask) != 0;
    // Index 0 asks for the unshifted keysym, so Shift does not change which key is found.
    // Shift+Tab, for example, passes the modifier test and comes out as Key::Tab with shift true.
    switch (XLookupKeysym(&event, 0)) {
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return KeyEvent{Key::Tab, shift};
    case XK_space:
        return KeyEvent{Key::Space, shift};
    case XK_Return:
    case XK_KP_Enter:
        return KeyEvent{Key::Return, shift};
    case XK_Left:
        return KeyEvent{Key::Left, shift};
    case XK_Right:
        return KeyEvent{Key::Right, shift};
    case XK_Up:
        return KeyEvent{Key::Up, shift};
    case XK_Down:
        return KeyEvent{Key::Down, shift};
    default:
        return std::nullopt;
    }
}

void* proc_address(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Owns the connection, colormap, window and context, and borrows the parent. Drawing goes
// make_current, present, restore_current, so that the host's GL context is current again
// afterwards.
class X11PlatformWindow final : public PlatformWindow {
public:
    static std::unique_ptr<X11PlatformWindow> create(Window parent, int width, int height);
    ~X11PlatformWindow() override;

    int event_fd() const noexcept override { return ConnectionNumber(display_); }
    std::uintptr_t native_handle() const noexcept override { return window_; }
    void poll_events(std::vector<PointerEvent>& out) override;
    bool make_current() override;
    void present() override;
    void restore_current() override;
    GlProcLoader proc_loader() const noexcept override { return &proc_address; }
    void set_keyboard(KeyboardHooks hooks) override { keyboard_ = std::move(hooks); }

private:
    explicit X11PlatformWindow(Display* display) : display_(display) {}
    bool build(Window parent, int width, int height);
    void key(XKeyEvent& event);
    void pass_to_host(XKeyEvent event);

    Display* display_;
    Window parent_ = 0;
    Window window_ = 0;
    KeyboardHooks keyboard_;
    // Follows the focus events read in poll_events, not the request made on a click, so it stays
    // false until the server confirms the focus.
    bool has_keyboard_ = false;
    std::vector<unsigned> used_keys_; // pressed keys the editor used: their releases are its too
    Colormap colormap_ = 0;
    GLXContext context_ = nullptr;
    bool destroyed_ = false; // the host destroyed the parent, and with it our window

    // What was current on the calling thread before make_current. There is room for one level: a
    // second make_current before restore_current would overwrite the host's state with this
    // window's own.
    Display* saved_display_ = nullptr;
    GLXDrawable saved_draw_ = 0;
    GLXDrawable saved_read_ = 0;
    GLXContext saved_context_ = nullptr;
};

std::unique_ptr<X11PlatformWindow> X11PlatformWindow::create(Window parent, int width, int height) {
    if (parent == 0 || width <= 0 || height <= 0) {
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    // From here the object owns the connection, so a build that fails halfway is undone by the
    // destructor, which tests each resource before it frees it.
    std::unique_ptr<X11PlatformWindow> window(new X11PlatformWindow(display));
    if (!window->build(parent, width, height)) {
        return nullptr;
    }
    return window;
}

// Creates things in order of dependence: framebuffer config, visual, colormap, window, context.
// Any step may return false and leave earlier results in the members for the destructor.
bool X11PlatformWindow::build(Window parent, int width, int height) {
    ErrorTrap trap(display_);
    XWindowAttributes parent_attributes;
    // The parent id comes from the host and may name no window. The resulting error is trapped,
    // and this is where such a parent is refused.
    if (XGetWindowAttributes(display_, parent, &parent_attributes) == 0 || trap.failed()) {
        return false;
    }

    const int fb_attributes[] = {GLX_X_RENDERABLE,
                                 True,
                                 GLX_DRAWABLE_TYPE,
                                 GLX_WINDOW_BIT,
                                 GLX_RENDER_TYPE,
                                 GLX_RGBA_BIT,
                                 GLX_DOUBLEBUFFER,
                                 True,
                                 GLX_RED_SIZE,
                                 8,
                                 GLX_GREEN_SIZE,
                                 8,
                                 GLX_BLUE_SIZE,
                                 8,
                                 None};
    int count = 0;
    GLXFBConfig* configs =
        glXChooseFBConfig(display_, DefaultScreen(display_), fb_attributes, &count);
    if (configs == nullptr || count == 0) {
        if (configs != nullptr) {
            XFree(configs);
        }
        return false;
    }
    // Prefer a config whose visual has the parent's depth, so the child blends in.
    GLXFBConfig config = configs[0];
    // GLX sorts the configs best first, so the first match is the best one of that depth. If the
    // parent is 24 deep and the depths run 32, 24, 24, the second is taken; with no match
    // configs[0] stays.
    for (int i = 0; i < count; ++i) {
        XVisualInfo* info = glXGetVisualFromFBConfig(display_, configs[i]);
        const bool matches = info != nullptr && info->depth == parent_attributes.depth;
        if (info != nullptr) {
            XFree(info);
        }
        if (matches) {
            config = configs[i];
            break;
        }
    }
    // This frees the array alone; the config handle copied out of it stays valid for the calls
    // below.
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display_, config);
    if (visual == nullptr) {
        return false;
    }

    // A window whose visual differs from its parent's cannot inherit the parent's colormap, so it
    // gets one made for its own visual.
    colormap_ = XCreateColormap(display_, parent, visual->visual, AllocNone);
    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.colormap = colormap_;
    // Needed even with a border width of 0: the default copies the parent's border pixmap, which
    // the server rejects with BadMatch when the depths differ.
    attributes.border_pixel = 0;
    // Keys reach this window whenever the pointer is over it while the host's window has the
    // keyboard, so selecting them here takes them from the host: each one the editor does
    // not use is passed back to the host's window.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask | KeyPressMask |
                            KeyReleaseMask | FocusChangeMask;
    // Xlib hands out the id before the server has judged the request, so a nonzero window_ proves
    // nothing until the trap has synced.
    window_ = XCreateWindow(display_, parent, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, visual->depth, InputOutput,
                            visual->visual, CWColormap | CWBorderPixel | CWEventMask, &attributes);
    XFree(visual);
    if (trap.failed()) {
        // The id names no window now, and zero keeps the destructor from destroying it. The
        // colormap stays set and is freed there.
        window_ = 0;
        return false;
    }
    parent_ = parent;

    const auto create_context =
        reinterpret_cast<CreateContextAttribs>(proc_address("glXCreateContextAttribsARB"));
    if (create_context == nullptr) {
        return false;
    }
    const int context_attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                      3,
                                      GLX_CONTEXT_MINOR_VERSION_ARB,
                                      2,
                                      GLX_CONTEXT_PROFILE_MASK_ARB,
                                      GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                                      None};
    // A driver that cannot give a 3.2 core context may answer with an X error as well as with
    // null, so both are tested.
    context_ = create_context(display_, config, nullptr, True, context_attributes);
    if (trap.failed() || context_ == nullptr) {
        context_ = nullptr;
        return false;
    }
    // Mapping waits until the context exists, so a failure above never shows the user an empty
    // child window.
    XMapWindow(display_, window_);
    if (trap.failed()) {
        return false;
    }

    // A frame must never wait for a vertical blank: the host's GUI thread runs it.
    if (make_current()) {
        if (const auto ext =
                reinterpret_cast<SwapIntervalExt>(proc_address("glXSwapIntervalEXT"))) {
            // The EXT call names its drawable, while the MESA one acts on the current context;
            // that is why this runs between make_current and restore_current.
            ext(display_, window_, 0);
        } else if (const auto mesa =
                       reinterpret_cast<SwapIntervalMesa>(proc_address("glXSwapIntervalMESA"))) {
            mesa(0);
        }
        restore_current();
    }
    return !trap.failed();
}

X11PlatformWindow::~X11PlatformWindow() {
    {
        // The inner block ends the trap before XCloseDisplay, because the trap's destructor still
        // syncs on this connection.
        ErrorTrap trap(display_);
        if (context_ != nullptr) {
            // GLX puts off destroying a context while it is current, so it is released first.
            if (glXGetCurrentContext() == context_) {
                glXMakeCurrent(display_, None, nullptr);
            }
            glXDestroyContext(display_, context_);
        }
        // When the parent went away the server destroyed this window too, and a second destroy
        // would name a dead id.
        if (window_ != 0 && !destroyed_) {
            XDestroyWindow(display_, window_);
        }
        if (colormap_ != 0) {
            XFreeColormap(display_, colormap_);
        }
    }
    XCloseDisplay(display_);
}

// Empties the connection's queue and appends to out without clearing it. Pointer events are
// collected for the caller, while key and focus events act at once through the keyboard hooks.
void X11PlatformWindow::poll_events(std::vector<PointerEvent>& out) {
    ErrorTrap trap(display_);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        switch (event.type) {
        case MotionNotify:
            out.push_back({PointerEvent::Kind::Move, static_cast<float>(event.xmotion.x),
                           static_cast<float>(event.xmotion.y)});
            break;
        case EnterNotify:
            // Entering counts as a move, so the editor knows the pointer's position even if it
            // then stays still.
            out.push_back({PointerEvent::Kind::Move, static_cast<float>(event.xcrossing.x),
                           static_cast<float>(event.xcrossing.y)});
            break;
        case LeaveNotify:
            out.push_back({PointerEvent::Kind::Leave, static_cast<float>(event.xcrossing.x),
                           static_cast<float>(event.xcrossing.y)});
            break;
        case ButtonPress:
        case ButtonRelease:
            if (event.type == ButtonPress && !has_keyboard_) {
                // A click is the one thing that takes the keyboard from the host.
                XSetInputFocus(display_, window_, RevertToParent, event.xbutton.time);
            }
            // Any button can take the focus above, but only the first one is reported. Wheel
            // steps, which X sends as buttons 4 and 5, produce no pointer event.
            if (event.xbutton.button == Button1) {
                out.push_back({event.type == ButtonPress ? PointerEvent::Kind::Press
                                                         : PointerEvent::Kind::Release,
                               static_cast<float>(event.xbutton.x),
                               static_cast<float>(event.xbutton.y)});
            }
            break;
        case KeyPress:
        case KeyRelease:
            key(event.xkey);
            break;
        case FocusIn:
            // NotifyPointer means that the pointer is merely inside this window while the focus
            // belongs elsewhere, so it must not count as having the keyboard.
            if (event.xfocus.detail != NotifyPointer) {
                has_keyboard_ = true;
            }
            break;
        case FocusOut:
            // NotifyInferior means that the focus went to a child of this window, so it has not
            // left the editor.
            if (event.xfocus.detail != NotifyPointer && event.xfocus.detail != NotifyInferior) {
                has_keyboard_ = false;
                // Releases of keys still held may now go to another window. A keycode left in the
                // list would later swallow the release of a press that had gone to the host.
                used_keys_.clear();
                if (keyboard_.lost) {
                    keyboard_.lost();
                }
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == window_) {
                // From now on make_current refuses, and the destructor leaves the window alone.
                destroyed_ = true;
            }
            break;
        default:
            break;
        }
    }
}

// Keeps press and release together: whoever got the press gets the release, even if the modifiers
// changed in between. Releases are matched by keycode and never reach the press hook.
void X11PlatformWindow::key(XKeyEvent& event) {
    const auto used = std::find(used_keys_.begin(), used_keys_.end(), event.keycode);
    if (event.type == KeyRelease) {
        if (used != used_keys_.end()) {
            used_keys_.erase(used);
        } else {
            pass_to_host(event);
        }
        return;
    }
    // Without the focus, keys arrive merely because the pointer is over the window, so they all go
    // on to the host.
    const std::optional<KeyEvent> k = has_keyboard_ ? editor_key(event) : std::nullopt;
    if (k && keyboard_.press && keyboard_.press(*k)) {
        // Auto-repeat can bring several presses for one release. The keycode is stored once, since
        // a release erases a single entry.
        if (used == used_keys_.end()) {
            used_keys_.push_back(event.keycode);
        }
        return;
    }
    pass_to_host(event);
}

void X11PlatformWindow::pass_to_host(XKeyEvent event) {
    // As the server would have delivered it had this window not selected keys: to the parent,
    // and on up the host's windows until one takes keys.
    Window child = 0;
    int x = event.x;
    int y = event.y;
    // The host expects coordinates relative to its own window: with this window at (5, 5) in the
    // parent, a key event at (10, 20) becomes (15, 25).
    XTranslateCoordinates(display_, window_, parent_, event.x, event.y, &x, &y, &child);
    event.window = parent_;
    event.subwindow = window_;
    event.x = x;
    event.y = y;
    XEvent out;
    out.xkey = event;
    // True lets the event climb to the nearest ancestor that selects this kind of key event if the
    // parent does not.
    XSendEvent(display_, parent_, True, event.type == KeyPress ? KeyPressMask : KeyReleaseMask,
               &out);
    XFlush(display_);
}

// Call restore_current after a true result. False means that the window is gone or GLX refused,
// and nothing may be drawn.
bool X11PlatformWindow::make_current() {
    if (destroyed_) {
        return false;
    }
    saved_display_ = glXGetCurrentDisplay();
    saved_draw_ = glXGetCurrentDrawable();
    saved_read_ = glXGetCurrentReadDrawable();
    saved_context_ = glXGetCurrentContext();
    ErrorTrap trap(display_);
    const bool ok = glXMakeCurrent(display_, window_, context_) == True;
    return ok && !trap.failed();
}

void X11PlatformWindow::present() {
    // The parent can vanish before its DestroyNotify has been read here, so a swap on a dead
    // window must be survivable.
    ErrorTrap trap(display_);
    glXSwapBuffers(display_, window_);
}

void X11PlatformWindow::restore_current() {
    ErrorTrap trap(display_);
    if (saved_context_ != nullptr && saved_display_ != nullptr) {
        // The saved context belongs to another connection and may draw to and read from different
        // drawables, so all four saved values go back together.
        glXMakeContextCurrent(saved_display_, saved_draw_, saved_read_, saved_context_);
    } else {
        glXMakeCurrent(display_, None, nullptr);
    }
    // Forgetting the saved state makes a further call simply release the context instead of
    // reviving an old one.
    saved_context_ = nullptr;
    saved_display_ = nullptr;
}

} // namespace

std::unique_ptr<PlatformWindow> create_platform_window(std::uintptr_t parent, int width,
                                                       int height) {
    return X11PlatformWindow::create(static_cast<Window>(parent), width, height);
}

// Uses a short-lived connection of its own, so it works before any editor window exists. Without a
// reachable X server there is no limit to report.
std::optional<PhysicalSize> screen_limit() noexcept {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    const Screen* screen = DefaultScreenOfDisplay(display);
    // The Screen belongs to the connection, so its size is copied out before the close.
    const PhysicalSize size{WidthOfScreen(screen), HeightOfScreen(screen)};
    XCloseDisplay(display);
    return size;
}

} // namespace hummerlin::editor
