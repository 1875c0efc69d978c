#pragma once
// Where the editor lays out its items at its default size, and what a host window should show
// there: the checks the editor-hosting tests make of the pictures they read back.

#include "host_window.hpp"

#include <string>
#include <vector>

namespace hummerlin::tests::hosting {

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
/// The same checks as a question, for waiting until the editor has drawn its first frames.
bool looks_default(const Snapshot& s);

/// The x of the last dark-green meter pixel on a row below the gloss and caption, or -1.
int meter_bar_end(const Snapshot& s);

/// The fill of a chip, sampled in its lower half clear of the text and the outline.
Rgb chip_fill(const Snapshot& s, const std::string& label);

/// Whether the chip's fill is `c`, within the 2 per channel the tests allow: what they wait for
/// before checking a picture.
bool chip_filled(const Snapshot& s, const std::string& label, editor::Colour c);

/// The host window with waits for what the editor shows, so that a test checks a picture or
/// the edits only once the editor has drawn or handled what it was given.
class EditorHostWindow : public HostWindow {
protected:
    using HostWindow::HostWindow;

    /// Runs the host loop until the editor in `child` shows a fresh instance's default look.
    bool run_until_default_look(const std::vector<RunLoopHooks>& hooks, Window child);

    /// Clicks the chip labelled `label`, then moves the pointer onto MARKER_CHIP and runs the
    /// host loop until that chip is drawn hovered. The editor takes its input in order, one
    /// button change per frame, so by then it has handled the click and sent any edit.
    bool click_chip(const std::vector<RunLoopHooks>& hooks, Window child, const std::string& label);
    /// Moves the pointer off the chips and runs the loop until the marker chip is drawn
    /// unhovered again.
    bool move_off_the_chips(const std::vector<RunLoopHooks>& hooks, Window child);

    /// The tests that click chips never select this one, so its fill shows whether the pointer
    /// is over it.
    static constexpr const char* MARKER_CHIP = "Pass audio through";
};

} // namespace hummerlin::tests::hosting
