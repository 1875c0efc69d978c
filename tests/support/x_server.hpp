#pragma once
// An X server for window tests: the one in DISPLAY, else a private Xvfb started here (and
// stopped at exit). Mesa's software renderer is selected so results do not depend on a GPU.

#include <string>

namespace hummerlin::editor::testing {

/// True when an X server answers, starting Xvfb if DISPLAY is unset. Sets DISPLAY and
/// LIBGL_ALWAYS_SOFTWARE for this process. `why` says what failed.
bool ensure_x_server(std::string& why);

} // namespace hummerlin::editor::testing
