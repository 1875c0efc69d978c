// What the editor shows and how it uses the host's run loop, one body for both faces: each
// face's test program runs these through its own EditorFace.

#include "editor_face.hpp"

#include <cmath>
#include <numbers>
#include <string>

namespace hummerlin::tests::hosting {
namespace {

using namespace std::chrono_literals;
using lib::ParamIndex;
using EditorHosting = HostWindow;

constexpr RunLoopUse ONE_TIMER_ONE_WATCH{1, 1};
constexpr RunLoopUse NOTHING_HELD{0, 0};

TEST_F(EditorHosting, DrawsThePanelFromTheHostsRunLoop) {
    const std::unique_ptr<EditorFace> a = make_editor_face();
    ASSERT_TRUE(a->open(parent()));
    ASSERT_EQ(a->run_loop_use(), ONE_TIMER_ONE_WATCH)
        << "frames need the host's timer, input its descriptor watch";
    const Window child = editor_window();
    EXPECT_EQ(size_of(child), std::make_pair(460, 660));
    EXPECT_EQ(a->size(), std::make_pair(460, 660));

    run({a->hooks()}, 120ms);
    expect_default_look(snapshot(child));

    // A change from the host's side shows up in the next frames without any input.
    a->host_set(ParamIndex::Bend, 1.0);
    run({a->hooks()}, 80ms);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child), "Pitch bend"), rgb(editor::Colour::ChipSelected), 2);
    a->close();
    EXPECT_TRUE(children().empty());
    EXPECT_EQ(a->run_loop_use(), NOTHING_HELD);
}

TEST_F(EditorHosting, MeterShowsTheProcessedLevel) {
    const std::unique_ptr<EditorFace> a = make_editor_face();
    a->activate();
    ASSERT_TRUE(a->open(parent()));
    const Window child = editor_window();
    // Five whole periods per 512-sample hop, so every hop measures the same RMS: -30 dB is
    // an amplitude of sqrt(2) * 10^(-1.5), half of the meter.
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, -1.5);
    std::vector<float> in(4096);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * 5.0 * static_cast<double>(i) / 512.0));
    }
    a->process(in);
    run({a->hooks()}, 80ms);
    const LaidOutItem meter = laid_out("meter:level");
    const float half = meter.min_x + 0.5f * (meter.max_x - meter.min_x);
    EXPECT_NEAR(static_cast<float>(meter_bar_end(snapshot(child))), half, 1.5f);

    // Silence takes it back to empty at the next hop.
    a->process(std::vector<float>(512, 0.0f));
    run({a->hooks()}, 60ms);
    EXPECT_EQ(meter_bar_end(snapshot(child)), -1);
}

TEST_F(EditorHosting, ScaleOneAndAHalfOpensAt690By990) {
    const std::unique_ptr<EditorFace> a = make_editor_face();
    ASSERT_TRUE(a->set_scale(1.5));
    EXPECT_EQ(a->size(), std::make_pair(690, 990));
    ASSERT_TRUE(a->open(parent()));
    const Window child = editor_window();
    EXPECT_EQ(size_of(child), std::make_pair(690, 990));
    EXPECT_FALSE(a->set_scale(1.0)) << "refused while open";
    EXPECT_EQ(a->size(), std::make_pair(690, 990));

    run({a->hooks()}, 120ms);
    const Snapshot s = snapshot(child);
    ASSERT_EQ(s.width(), 690);
    for (int y : {4, 12, 982}) {
        SCOPED_TRACE("row " + std::to_string(y));
        const float logical = (static_cast<float>(y) + 0.5f) / 1.5f - 0.5f;
        EXPECT_RGB_NEAR(s.at(678, y), background_at(logical), 2);
    }
    // The chips scale with the window: the selected Melody chip's fill at 1.5 times its place.
    const LaidOutItem melody = laid_out("chip:Melody");
    EXPECT_RGB_NEAR(s.at(static_cast<int>((melody.min_x + 8) * 1.5f),
                         static_cast<int>((melody.max_y - 5) * 1.5f)),
                    rgb(editor::Colour::ChipSelected), 2);
}

TEST_F(EditorHosting, OpensAndClosesManyTimes) {
    const std::unique_ptr<EditorFace> a = make_editor_face();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(a->open(parent())) << i;
        ASSERT_EQ(children().size(), 1u) << i;
        run({a->hooks()}, 20ms);
        a->close();
        ASSERT_TRUE(children().empty()) << i;
        ASSERT_EQ(a->run_loop_use(), NOTHING_HELD) << i;
    }
    ASSERT_TRUE(a->open(parent()));
    run({a->hooks()}, 60ms);
    expect_default_look(snapshot(editor_window()));
}

TEST_F(EditorHosting, TwoInstancesDrawTheirOwnState) {
    const std::unique_ptr<EditorFace> a = make_editor_face();
    const std::unique_ptr<EditorFace> b = make_editor_face();
    b->host_set(ParamIndex::Bass, 1.0);

    ASSERT_TRUE(a->open(parent()));
    // Beside the first editor: XGetImage reads nothing useful from an obscured window.
    const Window second_parent =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 700, 0, 500, 700, 0, 0, 0);
    XMapWindow(display_, second_parent);
    XSync(display_, False);
    ASSERT_TRUE(b->open(second_parent));
    const Window child_a = editor_window();
    run({a->hooks(), b->hooks()}, 120ms);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_a), "Melody"), rgb(editor::Colour::ChipSelected), 2);

    Window root = 0, up = 0, *kids = nullptr;
    unsigned int n = 0;
    ASSERT_TRUE(XQueryTree(display_, second_parent, &root, &up, &kids, &n));
    ASSERT_EQ(n, 1u);
    const Window child_b = kids[0];
    XFree(kids);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_b), "Bass"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_b), "Melody"), rgb(editor::Colour::Field), 2);

    // Closing one leaves the other running.
    a->close();
    b->host_set(ParamIndex::Bend, 1.0);
    run({b->hooks()}, 80ms);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_b), "Pitch bend"), rgb(editor::Colour::ChipSelected),
                    2);
    b->close();
    XDestroyWindow(display_, second_parent);
}

} // namespace
} // namespace hummerlin::tests::hosting
