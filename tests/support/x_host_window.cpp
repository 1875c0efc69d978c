#include "x_host_window.hpp"

#include "x_server.hpp"

#include <chrono>
#include <thread>

namespace hummerlin::test_support {

XHostWindow::XHostWindow(int width, int height) {
    if (!editor::testing::ensure_x_server(why_)) {
        why_ = "no X server: " + why_;
        return;
    }
    // A server started without -noreset refuses connections for a moment while it resets
    // after its last client left (the previous test's).
    for (int i = 0; i < 50 && display_ == nullptr; ++i) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (display_ == nullptr) {
        why_ = "the X server refuses connections";
        return;
    }
    window_ =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    // Keys too: the ones an editor does not use come back to the host's window.
    XSelectInput(display_, window_, StructureNotifyMask | KeyPressMask | KeyReleaseMask);
    XMapWindow(display_, window_);
    XEvent e;
    do {
        XNextEvent(display_, &e);
    } while (e.type != MapNotify);
}

XHostWindow::~XHostWindow() {
    if (display_ != nullptr) {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
}

} // namespace hummerlin::test_support
