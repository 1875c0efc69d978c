#pragma once
// The host's side of an embedded editor under X11: a connection and a top-level window the
// plug-in's editor opens into, a run loop that calls the plug-in's timer and descriptor
// callbacks the way a Linux host's event loop does, pointer input sent to the editor's child
// window, and read-back of what it drew. A private Xvfb serves when no display is set.

#include "window_colours.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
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

    Snapshot snapshot(Window w) const;

    Display* display_ = nullptr;
    Window parent_ = 0;
};

/// Rectangles the editor lays out at its default size (from a windowless editor of the same
/// build): the level meter and the chips by their label.
struct LaidOutItem {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    int centre_x() const { return static_cast<int>((min_x + max_x) * 0.5f); }
    int centre_y() const { return static_cast<int>((min_y + max_y) * 0.5f); }
};
LaidOutItem laid_out(const std::string& key);

/// Checks the default look of a fresh instance at scale 1: the background beside the header
/// and near the bottom, Melody and octave 0 selected, Bass not, and an empty ("quiet") meter.
void expect_default_look(const Snapshot& s);

/// The x of the last dark-green meter pixel on a row below the gloss and caption, or -1.
int meter_bar_end(const Snapshot& s);

/// The fill of a chip, sampled in its lower half clear of the text and the outline.
Rgb chip_fill(const Snapshot& s, const std::string& label);

} // namespace hummerlin::tests::hosting
