#pragma once
// A host's top-level window under X11, for an editor to open into: a connection of its own to
// the tests' X server (a private Xvfb when no display is set) and a window mapped before the
// constructor returns. No test framework here: the tools and benchmarks that open the editor
// use it too.

#include <string>

// Xlib's macros (None, Bool, Status) clash with names in other headers: include it last.
#include <X11/Xlib.h>

namespace hummerlin::test_support {

class XHostWindow {
public:
    XHostWindow(int width, int height);
    ~XHostWindow();
    XHostWindow(const XHostWindow&) = delete;
    XHostWindow& operator=(const XHostWindow&) = delete;

    /// False when no X server answers; why() then says what failed.
    bool ok() const noexcept { return display_ != nullptr; }
    const std::string& why() const noexcept { return why_; }

    Display* display() const noexcept { return display_; }
    Window window() const noexcept { return window_; }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    std::string why_;
};

} // namespace hummerlin::test_support
