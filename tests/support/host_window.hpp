#pragma once
// The host's side of an embedded editor under X11: a connection and a top-level window the
// editor opens into, a run loop that calls the plug-in's timer and descriptor callbacks the
// way a Linux host's event loop does, pointer and key input sent to the editor's window, and
// read-back of what it drew. A private Xvfb serves when no display is set; programs using
// this fixture take their main from x_test_main.cpp, which skips them as a whole without one.

#include "window_colours.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include "x_host_window.hpp"

#include <X11/Xlib.h>

namespace hummerlin::tests::hosting {

using test_support::background_at;
using test_support::rgb;
using test_support::Rgb;

/// The whole content of a window, read once with XGetImage.
class Snapshot {
public:
    Snapshot() = default;
    Snapshot(int width, int height, std::vector<Rgb> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {}
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool empty() const noexcept { return pixels_.empty(); }
    Rgb at(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

/// What the plug-in registered with the host's run loop: a frame timer and a descriptor watch.
struct RunLoopHooks {
    std::function<void()> on_timer;
    int fd = -1;
    std::function<void()> on_fd;
};

class HostWindow : public ::testing::Test {
protected:
    /// The host's window is `width` x `height`: room for the largest editor a test opens.
    explicit HostWindow(int width = 1200, int height = 1000) : width_(width), height_(height) {}
    void SetUp() override;
    void TearDown() override;

    /// The parent window id as each face hands it over.
    Window parent() const noexcept { return parent_; }
    void* parent_pointer() const noexcept {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent_));
    }

    /// Child windows of the parent, oldest first (each open editor adds one).
    std::vector<Window> children() const;
    /// The only child window; fails the test unless there is exactly one.
    Window editor_window() const;
    /// Width and height of a window.
    std::pair<int, int> size_of(Window w) const;

    /// Runs the host loop for about `duration`: each hook's timer fires every `period`, and
    /// its descriptor callback runs whenever poll() reports it readable.
    void run(const std::vector<RunLoopHooks>& hooks, std::chrono::milliseconds duration,
             std::chrono::milliseconds period = std::chrono::milliseconds(16));
    /// Runs the host loop as run() does until `done` holds, asked after each round of timers,
    /// for at most `deadline`; true when it held. Tests wait with it for what they then check,
    /// so a slow machine takes longer instead of failing.
    bool run_until(const std::vector<RunLoopHooks>& hooks, const std::function<bool()>& done,
                   std::chrono::milliseconds deadline = std::chrono::milliseconds(10000),
                   std::chrono::milliseconds period = std::chrono::milliseconds(16));
    /// run_until over what window `w` shows: `done` sees each new picture, once it is on screen.
    bool run_until_shown(const std::vector<RunLoopHooks>& hooks, Window w,
                         const std::function<bool(const Snapshot&)>& done,
                         std::chrono::milliseconds deadline = std::chrono::milliseconds(10000));

    /// Pointer input addressed to a window, as the X server delivers it to the editor.
    void click(Window w, int x, int y);
    void move(Window w, int x, int y, bool button_down = false);
    void press(Window w, int x, int y, bool down);

    /// A key pressed and released, addressed to a window as the X server delivers keys to the
    /// window with the keyboard or under the pointer; `keysym` is an X keysym (XK_Tab...).
    void key(Window w, unsigned long keysym, bool shift = false);
    /// Keysyms of the key presses that reached the host's own window since the last call.
    std::vector<unsigned long> keys_at_host();
    /// The window with the keyboard focus.
    Window input_focus() const;

    /// What `w` shows; empty while it is not on screen.
    Snapshot snapshot(Window w) const;

    Display* display_ = nullptr;
    Window parent_ = 0;

private:
    int width_;
    int height_;
    std::optional<test_support::XHostWindow> host_;
};

} // namespace hummerlin::tests::hosting
