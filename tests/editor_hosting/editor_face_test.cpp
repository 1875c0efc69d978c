// What the editor shows, how it uses the host's run loop, how clicks, keys and drags reach the
// host and what a loaded size asks of it, one body for both faces: each face's test program
// runs these through its own EditorFace.

#include "editor_face.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include <X11/keysym.h>

namespace hummerlin::tests::hosting {
namespace {

using namespace std::chrono_literals;
using lib::ParamIndex;
using Kind = HostEdit::Kind;
using EditorHosting = EditorHostWindow;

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

    EXPECT_TRUE(run_until_default_look({a->hooks()}, child));
    expect_default_look(snapshot(child));

    // A change from the host's side shows up in the next frames without any input.
    a->host_set(ParamIndex::Bend, 1.0);
    EXPECT_TRUE(run_until_shown({a->hooks()}, child, [](const Snapshot& s) {
        return chip_filled(s, "Pitch bend", editor::Colour::ChipSelected);
    }));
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
    const LaidOutItem meter = laid_out("meter:level");
    const float half = meter.min_x + 0.5f * (meter.max_x - meter.min_x);
    EXPECT_TRUE(run_until_shown({a->hooks()}, child, [&](const Snapshot& s) {
        return std::abs(static_cast<float>(meter_bar_end(s)) - half) <= 1.5f;
    }));
    EXPECT_NEAR(static_cast<float>(meter_bar_end(snapshot(child))), half, 1.5f);

    // Silence takes it back to empty at the next hop.
    a->process(std::vector<float>(512, 0.0f));
    EXPECT_TRUE(run_until_shown({a->hooks()}, child,
                                [](const Snapshot& s) { return meter_bar_end(s) == -1; }));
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

    // The chips scale with the window: the selected Melody chip's fill at 1.5 times its place.
    const LaidOutItem melody = laid_out("chip:Melody");
    const auto melody_fill = [&](const Snapshot& s) {
        return s.at(static_cast<int>((melody.min_x + 8) * 1.5f),
                    static_cast<int>((melody.max_y - 5) * 1.5f));
    };
    EXPECT_TRUE(run_until_shown({a->hooks()}, child, [&](const Snapshot& s) {
        return test_support::rgb_near(melody_fill(s), rgb(editor::Colour::ChipSelected), 2);
    }));
    const Snapshot s = snapshot(child);
    ASSERT_EQ(s.width(), 690);
    for (int y : {4, 12, 982}) {
        SCOPED_TRACE("row " + std::to_string(y));
        const float logical = (static_cast<float>(y) + 0.5f) / 1.5f - 0.5f;
        EXPECT_RGB_NEAR(s.at(678, y), background_at(logical), 2);
    }
    EXPECT_RGB_NEAR(melody_fill(s), rgb(editor::Colour::ChipSelected), 2);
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
    const Window child = editor_window();
    EXPECT_TRUE(run_until_default_look({a->hooks()}, child));
    expect_default_look(snapshot(child));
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
    Window root = 0, up = 0, *kids = nullptr;
    unsigned int n = 0;
    ASSERT_TRUE(XQueryTree(display_, second_parent, &root, &up, &kids, &n));
    ASSERT_EQ(n, 1u);
    const Window child_b = kids[0];
    XFree(kids);
    EXPECT_TRUE(run_until({a->hooks(), b->hooks()}, [&] {
        const Snapshot sa = snapshot(child_a);
        const Snapshot sb = snapshot(child_b);
        return !sa.empty() && !sb.empty() &&
               chip_filled(sa, "Melody", editor::Colour::ChipSelected) &&
               chip_filled(sb, "Bass", editor::Colour::ChipSelected) &&
               chip_filled(sb, "Melody", editor::Colour::Field);
    }));
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_a), "Melody"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_b), "Bass"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_b), "Melody"), rgb(editor::Colour::Field), 2);

    // Closing one leaves the other running.
    a->close();
    b->host_set(ParamIndex::Bend, 1.0);
    EXPECT_TRUE(run_until_shown({b->hooks()}, child_b, [](const Snapshot& s) {
        return chip_filled(s, "Pitch bend", editor::Colour::ChipSelected);
    }));
    EXPECT_RGB_NEAR(chip_fill(snapshot(child_b), "Pitch bend"), rgb(editor::Colour::ChipSelected),
                    2);
    b->close();
    XDestroyWindow(display_, second_parent);
}

TEST_F(EditorHosting, ChipClicksReachTheHostAsGestures) {
    const std::unique_ptr<EditorFace> a = make_editor_face();
    ASSERT_TRUE(a->open(parent()));
    const Window child = editor_window();
    ASSERT_TRUE(run_until_default_look({a->hooks()}, child));

    ASSERT_TRUE(click_chip({a->hooks()}, child, "Bass"));
    EXPECT_EQ(a->take_edits(), one_gesture(ParamIndex::Bass, 1.0));
    EXPECT_EQ(a->value(ParamIndex::Bass), 1.0);
    // Off the chips, so none is drawn hovered.
    ASSERT_TRUE(move_off_the_chips({a->hooks()}, child));
    EXPECT_TRUE(run_until_shown({a->hooks()}, child, [](const Snapshot& shown) {
        return chip_filled(shown, "Bass", editor::Colour::ChipSelected);
    }));
    Snapshot s = snapshot(child);
    EXPECT_RGB_NEAR(chip_fill(s, "Bass"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(s, "Melody"), rgb(editor::Colour::Field), 2);

    // A click on the chip already selected sends nothing.
    ASSERT_TRUE(click_chip({a->hooks()}, child, "Bass"));
    EXPECT_TRUE(a->take_edits().empty());

    // While processing, the host has the gesture by the end of its next block, and the value
    // holds from then on.
    a->activate();
    ASSERT_TRUE(click_chip({a->hooks()}, child, "+1"));
    a->process(std::vector<float>(256, 0.0f));
    EXPECT_EQ(a->take_edits(), one_gesture(ParamIndex::Octave, 0.75));
    EXPECT_EQ(a->value(ParamIndex::Octave), 0.75);
    ASSERT_TRUE(move_off_the_chips({a->hooks()}, child));
    EXPECT_TRUE(run_until_shown({a->hooks()}, child, [](const Snapshot& shown) {
        return chip_filled(shown, "+1", editor::Colour::ChipSelected);
    }));
    s = snapshot(child);
    EXPECT_RGB_NEAR(chip_fill(s, "+1"), rgb(editor::Colour::ChipSelected), 2);
    EXPECT_RGB_NEAR(chip_fill(s, "0"), rgb(editor::Colour::Field), 2);
}

// One begin, value and end on `p`, the value within rounding of `value`.
void expect_one_gesture(const std::vector<HostEdit>& edits, ParamIndex p, double value) {
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, Kind::Begin);
    EXPECT_EQ(edits[1].kind, Kind::Value);
    EXPECT_EQ(edits[2].kind, Kind::End);
    for (const HostEdit& e : edits) {
        EXPECT_EQ(e.param, p);
    }
    EXPECT_NEAR(edits[1].value, value, 1e-6);
}

// The host loop run until `edits` holds a whole gesture more than it did, taking them in.
bool run_until_a_gesture(EditorFace& face, std::vector<HostEdit>& edits,
                         const std::function<bool(const std::function<bool()>&)>& run_until) {
    return run_until([&] {
        const std::vector<HostEdit> more = face.take_edits();
        edits.insert(edits.end(), more.begin(), more.end());
        return !edits.empty() && edits.back().kind == Kind::End;
    });
}

TEST_F(EditorHosting, KeyboardReachesTheHostAsGestures) {
    const std::unique_ptr<EditorFace> a = make_editor_face();
    ASSERT_TRUE(a->open(parent()));
    const Window child = editor_window();
    ASSERT_TRUE(run_until_default_look({a->hooks()}, child));
    const auto loop = [&](const std::function<bool()>& done) {
        return run_until({a->hooks()}, done);
    };
    // Key presses that reached the host's window, once there are `n` of them.
    std::vector<unsigned long> at_host;
    const auto keys_arrived = [&](std::size_t n) {
        return loop([&] {
            const std::vector<unsigned long> more = keys_at_host();
            at_host.insert(at_host.end(), more.begin(), more.end());
            return at_host.size() >= n;
        });
    };
    std::vector<HostEdit> edits;
    const auto gesture = [&] {
        edits.clear();
        EXPECT_TRUE(run_until_a_gesture(*a, edits, loop));
        return edits;
    };

    // The window takes no keyboard by itself; keys under the pointer go on to the host.
    EXPECT_NE(input_focus(), child);
    key(child, XK_Tab);
    EXPECT_TRUE(keys_arrived(1));
    EXPECT_EQ(at_host, (std::vector<unsigned long>{XK_Tab}));
    EXPECT_TRUE(a->take_edits().empty());

    // Clicked, it has the keyboard: Tab to the Gate slider; Right steps it up by 1 dB, from -45
    // to -44 dB of its -70..-10 range, and Left back down.
    click(child, 450, 650);
    EXPECT_TRUE(loop([&] { return input_focus() == child; }));
    EXPECT_EQ(input_focus(), child);
    key(child, XK_Tab);
    key(child, XK_Right);
    expect_one_gesture(gesture(), ParamIndex::Gate, 26.0 / 60.0);
    key(child, XK_Left);
    expect_one_gesture(gesture(), ParamIndex::Gate, 25.0 / 60.0);

    // Shift+Tab wraps round to "Fast response": Space presses it on, Return off again; a
    // letter is the host's.
    key(child, XK_Tab, true);
    key(child, XK_space);
    expect_one_gesture(gesture(), ParamIndex::Fast, 1.0);
    key(child, XK_Return);
    key(child, XK_a);
    expect_one_gesture(gesture(), ParamIndex::Fast, 0.0);
    at_host.clear();
    EXPECT_TRUE(keys_arrived(1));
    EXPECT_EQ(at_host, (std::vector<unsigned long>{XK_a}));
    a->close();
}

TEST_F(EditorHosting, ClosingDuringADragEndsTheGesture) {
    const std::unique_ptr<EditorFace> a = make_editor_face();
    const double before = a->value(ParamIndex::Gate);
    ASSERT_TRUE(a->open(parent()));
    const Window child = editor_window();
    ASSERT_TRUE(run_until_default_look({a->hooks()}, child));
    // Each move waits for the edit it makes, so each is a frame of the drag of its own.
    std::vector<HostEdit> edits;
    const auto edits_grow = [&] {
        const std::size_t had = edits.size();
        return run_until({a->hooks()}, [&] {
            const std::vector<HostEdit> more = a->take_edits();
            edits.insert(edits.end(), more.begin(), more.end());
            return edits.size() > had;
        });
    };
    const LaidOutItem gate = laid_out("slider:Gate");
    const int y = gate.centre_y();
    move(child, gate.centre_x(), y);
    press(child, gate.centre_x(), y, true);
    for (int dx : {20, 40, 60}) {
        move(child, gate.centre_x() + dx, y, true);
        EXPECT_TRUE(edits_grow()) << dx;
    }
    ASSERT_FALSE(edits.empty());
    EXPECT_NE(edits.back().kind, Kind::End) << "still dragging";
    a->close(); // the button is still down

    const std::vector<HostEdit> rest = a->take_edits();
    edits.insert(edits.end(), rest.begin(), rest.end());
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().kind, Kind::Begin);
    EXPECT_EQ(edits.back().kind, Kind::End);
    int begins = 0, ends = 0;
    for (const HostEdit& e : edits) {
        EXPECT_EQ(e.param, ParamIndex::Gate);
        begins += e.kind == Kind::Begin;
        ends += e.kind == Kind::End;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_GT(a->value(ParamIndex::Gate), before) << "the drag moved the value";
}

// `document` with its editor size `from` replaced by `to`, both written "[w,h]".
std::string with_editor_size(std::string document, const std::string& from, const std::string& to) {
    const std::size_t at = document.find(from);
    EXPECT_NE(at, std::string::npos) << document;
    if (at != std::string::npos) {
        document.replace(at, from.size(), to);
    }
    return document;
}

TEST_F(EditorHosting, LoadedSizeAsksTheHostForTheScaledSize) {
    const std::unique_ptr<EditorFace> a = make_editor_face();
    ASSERT_TRUE(a->set_scale(1.5));
    ASSERT_TRUE(a->open(parent()));
    run({a->hooks()}, 40ms);

    ASSERT_TRUE(a->load(with_editor_size(a->save(), "[460,660]", "[500,700]")));
    EXPECT_EQ(a->resize_asks(), (ResizeAsks{1, {750, 1050}}));
    EXPECT_EQ(a->size(), std::make_pair(750, 1050));
    run({a->hooks()}, 40ms); // still drawing after the load

    // The next opening takes the loaded size.
    a->close();
    ASSERT_TRUE(a->set_scale(1.0));
    ASSERT_TRUE(a->open(parent()));
    EXPECT_EQ(size_of(editor_window()), std::make_pair(500, 700));
    // A load while closed asks for nothing, even of another size.
    a->close();
    ASSERT_TRUE(a->load(with_editor_size(a->save(), "[500,700]", "[460,660]")));
    EXPECT_EQ(a->resize_asks().count, 1u) << "closed: nothing to resize";
}

// A saved size no window can have, or one the screen cannot show at the current scale, opens
// at the default: reported so to the host, and drawn.
TEST_F(EditorHosting, AnUnusableSavedSizeOpensAtTheDefault) {
    const Screen* screen = DefaultScreenOfDisplay(display_);
    const int screen_w = std::min(WidthOfScreen(screen), 4096);
    const int screen_h = std::min(HeightOfScreen(screen), 4096);
    const auto size_text = [](int w, int h) {
        std::string text = "[";
        text += std::to_string(w);
        text += ',';
        text += std::to_string(h);
        text += ']';
        return text;
    };
    const std::string fills_screen = size_text(screen_w, screen_h);
    struct Case {
        std::string size;
        double scale;
        std::pair<int, int> opens_at;
    };
    const Case cases[] = {
        {"[65535,65535]", 1.0, {460, 660}},
        {"[100000,100000]", 1.0, {460, 660}},
        {"[4294967295,4294967295]", 1.0, {460, 660}},
        {"[1,1]", 1.0, {460, 660}},
        {"[0,0]", 1.0, {460, 660}},
        {"[4097,660]", 1.0, {460, 660}},
        {"[200,200]", 1.0, {200, 200}},
        {fills_screen, 1.0, {screen_w, screen_h}},
        {fills_screen, 1.5, {690, 990}},
        {size_text(screen_w / 2 + 1, 400), 2.0, {920, 1320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at scale " << c.scale);
        const std::unique_ptr<EditorFace> a = make_editor_face();
        ASSERT_TRUE(a->set_scale(c.scale));
        ASSERT_TRUE(a->load(with_editor_size(a->save(), "[460,660]", c.size)));
        EXPECT_EQ(a->size(), c.opens_at);
        ASSERT_TRUE(a->open(parent()));
        EXPECT_EQ(size_of(editor_window()), c.opens_at);
        run({a->hooks()}, 20ms);
        a->close();
    }
}

} // namespace
} // namespace hummerlin::tests::hosting
