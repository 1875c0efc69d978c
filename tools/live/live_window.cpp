/*
 * Creates a top-level X11 window on its own display connection and runs the editor inside it as a
 * child window. open() fills a State step by step and hands it to a LiveWindow at the end; on an
 * earlier return the State's destructor undoes what was done so far. After that, handle_events()
 * and tick() pass work on to the editor until closed_ is set. The two X error handlers are
 * process-wide and share display_lost and reported_errors.
 */
#include "tools/live/live_window.hpp"

#include "editor/editor.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hummerlin::tools::live {

// The window is given a reference to the gestures, so it has to be destroyed before them.
struct LiveWindow::State {
    Display* display = nullptr;
    Window frame = 0;
    Atom delete_atom = 0;
    std::unique_ptr<DirectGestures> gestures;
    std::unique_ptr<editor::Editor> editor;
    std::unique_ptr<editor::EditorWindow> window;

    ~State() {
        window.reset(); // the editor's child goes before its parent
        if (display != nullptr) {
            // frame is 0 when open() stopped before creating it or when the server has already
            // destroyed it.
            if (frame != 0) {
                XDestroyWindow(display, frame);
            }
            XCloseDisplay(display);
        }
    }
};

namespace {

// The desktop's text scale as Xft.dpi gives it (96 dpi = 1), in quarter steps, at least 1.
float desktop_scale(Display* display) {
    // The string belongs to the display and is not freed here; it is null when the desktop has set
    // no resources.
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) {
        return 1.0f;
    }
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    float scale = 1.0f;
    char* type = nullptr;
    XrmValue value{};
    if (db != nullptr && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) == True &&
        value.addr != nullptr) {
        // The text lives in the database, so it is parsed before the database is destroyed. Text
        // that is not a number gives 0 and leaves the scale at 1.
        const double dpi = std::strtod(value.addr, nullptr);
        if (std::isfinite(dpi) && dpi > 96.0) {
            // 120 dpi gives 1.25 * 4 = 5 quarters, so 1.25; 100 dpi gives about 4.17, rounded to
            // 4, so 1.
            scale = static_cast<float>(std::round(dpi / 96.0 * 4.0) / 4.0);
        }
    }
    if (db != nullptr) {
        XrmDestroyDatabase(db);
    }
    return scale;
}

// Xlib's default handlers end the program at once, a sounding note left hanging: a failed
// request is reported instead (a few times; the same fault tends to repeat every frame), and a
// lost connection goes to the program's way out.
DisplayLost display_lost = nullptr;
int reported_errors = 0;
constexpr int MAX_REPORTED_ERRORS = 3;

extern "C" int on_x_error(Display* display, XErrorEvent* event) {
    if (reported_errors < MAX_REPORTED_ERRORS) {
        char text[256] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        std::fprintf(stderr, "hummerlin-live: X error: %s (request %d.%d)%s\n", text,
                     event->request_code, event->minor_code,
                     reported_errors + 1 == MAX_REPORTED_ERRORS ? "; further ones are not reported"
                                                                : "");
    }
    ++reported_errors;
    // Xlib ignores the value; returning at all is what lets the program go on.
    return 0;
}

extern "C" int on_x_io_error(Display*) {
    if (display_lost != nullptr) {
        display_lost();
    }
    // Xlib would end the process anyway if this handler returned. _Exit skips exit handlers and
    // static destructors, so none of them can touch the dead connection.
    std::_Exit(EXIT_FAILURE);
}

void set_fixed_size(Display* display, Window w, int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) {
        return;
    }
    hints->flags = PMinSize | PMaxSize | PBaseSize;
    // Equal minimum and maximum sizes are how a window manager is told that a window cannot be
    // resized.
    hints->min_width = hints->max_width = hints->base_width = width;
    hints->min_height = hints->max_height = hints->base_height = height;
    XSetWMNormalHints(display, w, hints);
    XFree(hints);
}

void set_names(Display* display, Window w) {
    XStoreName(display, w, WINDOW_TITLE);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    XChangeProperty(display, w, net_name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(WINDOW_TITLE),
                    static_cast<int>(std::strlen(WINDOW_TITLE)));
    XClassHint* class_hint = XAllocClassHint();
    if (class_hint != nullptr) {
        // XClassHint takes writable pointers, hence the local copies. XFree releases only the
        // struct, not the strings it points to.
        char res_name[] = "hummerlin-live";
        std::string res_class(PRODUCT_NAME);
        class_hint->res_name = res_name;
        class_hint->res_class = res_class.data();
        XSetClassHint(display, w, class_hint);
        XFree(class_hint);
    }
}

} // namespace

LiveWindow::LiveWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}
LiveWindow::~LiveWindow() = default;

std::unique_ptr<LiveWindow> LiveWindow::open(std::shared_ptr<lib::ParameterSet> params,
                                             std::shared_ptr<lib::MeterState> meter,
                                             DisplayLost on_lost, std::string& error) {
    // Set before XOpenDisplay, so errors during the set-up reach these handlers too; they stay
    // installed if open() fails.
    display_lost = on_lost;
    XSetErrorHandler(&on_x_error);
    XSetIOErrorHandler(&on_x_io_error);
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (state->display == nullptr) {
        error = "cannot open the X display";
        return nullptr;
    }
    Display* display = state->display;
    state->gestures = std::make_unique<DirectGestures>(params);
    state->editor = editor::create_editor(params, std::move(meter));
    // The scale has to be set before physical_size() is asked, because the frame is created with
    // that size.
    if (!state->editor || !state->editor->set_scale_factor(desktop_scale(display))) {
        error = "cannot create the editor";
        return nullptr;
    }
    state->editor->set_panel_texts(editor::STANDALONE_TEXTS); // no track, no plug-in chain
    const editor::PhysicalSize size = state->editor->physical_size();
    if (size.width <= 0 || size.height <= 0 || size.width > 16384 || size.height > 16384) {
        error = "the saved editor size is unusable";
        return nullptr;
    }

    XSetWindowAttributes attributes{};
    // With no background the server paints nothing of its own before the editor draws, which
    // avoids a flash.
    attributes.background_pixmap = None;
    attributes.event_mask = StructureNotifyMask;
    state->frame =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(size.width),
                      static_cast<unsigned>(size.height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    set_names(display, state->frame);
    set_fixed_size(display, state->frame, size.width, size.height);
    state->delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Without this protocol a window manager usually closes a window by cutting its connection;
    // with it, a ClientMessage arrives for handle_events().
    XSetWMProtocols(display, state->frame, &state->delete_atom, 1);
    XMapWindow(display, state->frame);
    XSync(display, False); // the editor's own connection must find the window

    state->window =
        state->editor->open(static_cast<std::uintptr_t>(state->frame), *state->gestures);
    if (!state->window) {
        error = "cannot open the editor window (no OpenGL 3.2 context)";
        return nullptr;
    }
    return std::unique_ptr<LiveWindow>(new LiveWindow(std::move(state)));
}

int LiveWindow::frame_fd() const noexcept {
    return ConnectionNumber(state_->display);
}

int LiveWindow::editor_fd() const noexcept {
    // poll() skips negative descriptors, so -1 can stand in its list.
    return state_->window ? state_->window->event_fd() : -1;
}

void LiveWindow::handle_events() {
    Display* display = state_->display;
    // Events already in Xlib's queue no longer make the descriptor readable, so the loop runs
    // until XPending finds none left.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage &&
            static_cast<Atom>(event.xclient.data.l[0]) == state_->delete_atom) {
            closed_ = true;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == state_->frame) {
            // Cleared so that the State's destructor does not destroy a window that is already
            // gone.
            state_->frame = 0;
            closed_ = true;
        }
    }
    // After a close the editor's child window may have gone with its parent, so it gets no more
    // events.
    if (state_->window && !closed_) {
        state_->window->handle_events();
    }
}

void LiveWindow::tick() {
    if (state_->window && !closed_) {
        state_->window->tick();
    }
}

} // namespace hummerlin::tools::live
