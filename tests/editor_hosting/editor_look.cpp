/*
 * Turns the editor's own layout and a window snapshot into yes-or-no answers about what is drawn.
 * Item places come from a windowless editor laid out once; colours are then read from the snapshot
 * at fixed offsets inside those places. The same sample points serve a quiet predicate for polling
 * and a reporting check for afterwards. The layout is used unscaled, so these lookups fit an
 * editor at scale 1.
 */
#include "editor_look.hpp"

#include "../editor/headless_editor.hpp"

#include <map>
#include <utility>
#include <vector>

namespace hummerlin::tests::hosting {

// The map is built on the first call and kept for the whole program, so later lookups cost no
// frames. An unknown key fails the test without stopping it, and the caller goes on with an empty
// item.
LaidOutItem laid_out(const std::string& key) {
    // The plug-in on Linux finds neither of its typeface files, so it lays out in the built-in
    // font, as this windowless editor does.
    static const std::map<std::string, LaidOutItem> items = [] {
        editor::testing::HeadlessEditor ed;
        ed.frame();
        ed.frame();
        std::map<std::string, LaidOutItem> out;
        for (const editor::ProbedItem& it : ed.probe.items()) {
            out[it.name] = {it.min.x, it.min.y, it.max.x, it.max.y};
        }
        return out;
    }();
    const auto found = items.find(key);
    if (found == items.end()) {
        ADD_FAILURE() << "the editor lays out no item " << key;
        return {};
    }
    return found->second;
}

Rgb chip_fill(const Snapshot& s, const std::string& label) {
    const LaidOutItem chip = laid_out("chip:" + label);
    return s.at(static_cast<int>(chip.min_x) + 8, static_cast<int>(chip.max_y) - 5);
}

bool chip_filled(const Snapshot& s, const std::string& label, editor::Colour c) {
    return test_support::rgb_near(chip_fill(s, label), rgb(c), 2);
}

// Gives the last dark column (red below 100) as an x in the window, not an offset into the meter.
// Lighter columns in between don't stop the scan; -1 means none was dark.
int meter_bar_end(const Snapshot& s) {
    const LaidOutItem meter = laid_out("meter:level");
    const int row = static_cast<int>(meter.max_y) - 3;
    int end = -1;
    for (int x = static_cast<int>(meter.min_x) + 2; x < static_cast<int>(meter.max_x) - 2; ++x) {
        if (s.at(x, row).r < 100) {
            end = x;
        }
    }
    return end;
}

namespace {

// What a fresh instance at scale 1 shows, one row per place looked at: the background beside
// the header and near the bottom, then the chips' fills.
struct LookedAt {
    std::string what;
    Rgb seen;
    Rgb want;
};

std::vector<LookedAt> default_look_points(const Snapshot& s) {
    std::vector<LookedAt> points;
    for (int y : {3, 8, 655}) {
        points.push_back(
            {"row " + std::to_string(y), s.at(452, y), background_at(static_cast<float>(y))});
    }
    const std::pair<const char*, editor::Colour> chips[] = {
        {"Melody", editor::Colour::ChipSelected},
        {"0", editor::Colour::ChipSelected},
        {"Bass", editor::Colour::Field},
        {"+1", editor::Colour::Field},
    };
    for (const auto& [label, colour] : chips) {
        points.push_back({std::string("chip ") + label, chip_fill(s, label), rgb(colour)});
    }
    return points;
}

bool default_size(const Snapshot& s) {
    return s.width() == 460 && s.height() == 660;
}

} // namespace

// The size is checked first because the sample points, such as 452, 655, are meant for a 460 by
// 660 picture.
bool looks_default(const Snapshot& s) {
    if (!default_size(s)) {
        return false;
    }
    for (const LookedAt& p : default_look_points(s)) {
        if (!test_support::rgb_near(p.seen, p.want, 2)) {
            return false;
        }
    }
    return meter_bar_end(s) == -1;
}

// A wrong size ends this function only; the calling test carries on.
void expect_default_look(const Snapshot& s) {
    ASSERT_EQ(s.width(), 460);
    ASSERT_EQ(s.height(), 660);
    for (const LookedAt& p : default_look_points(s)) {
        SCOPED_TRACE(p.what);
        EXPECT_RGB_NEAR(p.seen, p.want, 2);
    }
    EXPECT_EQ(meter_bar_end(s), -1) << "a fresh instance shows an empty meter";
}

bool EditorHostWindow::run_until_default_look(const std::vector<RunLoopHooks>& hooks,
                                              Window child) {
    return run_until_shown(hooks, child, looks_default);
}

// The pointer moves to the marker chip after the click, so once the marker is drawn hovered the
// earlier click has been taken in too. The marker must be unselected for this, and it stays
// hovered on return.
bool EditorHostWindow::click_chip(const std::vector<RunLoopHooks>& hooks, Window child,
                                  const std::string& label) {
    const LaidOutItem chip = laid_out("chip:" + label);
    click(child, chip.centre_x(), chip.centre_y());
    const LaidOutItem marker = laid_out("chip:" + std::string(MARKER_CHIP));
    move(child, marker.centre_x(), marker.centre_y());
    return run_until_shown(hooks, child, [](const Snapshot& s) {
        return chip_filled(s, MARKER_CHIP, editor::Colour::FieldHover);
    });
}

bool EditorHostWindow::move_off_the_chips(const std::vector<RunLoopHooks>& hooks, Window child) {
    move(child, 5, 5);
    return run_until_shown(hooks, child, [](const Snapshot& s) {
        return chip_filled(s, MARKER_CHIP, editor::Colour::Field);
    });
}

} // namespace hummerlin::tests::hosting
