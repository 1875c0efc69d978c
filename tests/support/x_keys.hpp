#pragma once
// Key presses for window tests: what the X server delivers to a window under the pointer or
// with the keyboard focus.

#include <X11/Xlib.h>

namespace hummerlin::editor::testing {

/// Sends `keysym` pressed and released (with Shift held when `shift`) to `window`, and waits
/// until the server has it.
void send_key(Display* display, Window window, KeySym keysym, bool shift = false);

} // namespace hummerlin::editor::testing
