/*
 * Builds synthetic key events and sends them straight to a window, a press and then its release.
 */
#include "x_keys.hpp"

#include <initializer_list>

namespace hummerlin::editor::testing {

void send_key(Display* display, Window window, KeySym keysym, bool shift) {
    for (const bool press : {true, false}) {
        XEvent e{};
        e.xkey.type = press ? KeyPress : KeyRelease;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(display);
        e.xkey.keycode = XKeysymToKeycode(display, keysym);
        e.xkey.state = shift ? ShiftMask : 0;
        e.xkey.same_screen = True;
        XSendEvent(display, window, False, press ? KeyPressMask : KeyReleaseMask, &e);
    }
    // XSendEvent may leave its request in Xlib's output buffer; this round trip flushes both and
    // waits until the server has processed them.
    XSync(display, False);
}

} // namespace hummerlin::editor::testing
