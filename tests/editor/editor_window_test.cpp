// The editor in a real X11 child window with a GLX context (Mesa's software renderer under
// Xvfb), driven through the same calls a host's run loop makes.

#include "host_window.hpp"

#include "editor/editor.hpp"
#include "editor/item_probe.hpp"
#include "editor/palette.hpp"

#include "lib/param_values.hpp"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace hummerlin::editor {
namespace {

using lib::ParamIndex;

struct Call {
    char kind; // 'b', 's', 'e'
    ParamIndex param;
    float value;
};

class Recorder final : public lib::ParameterGestures {
public:
    void begin_edit(ParamIndex p) override { calls.push_back({'b', p, 0.0f}); }
    void set_normalized(ParamIndex p, float v) override { calls.push_back({'s', p, v}); }
    void end_edit(ParamIndex p) override { calls.push_back({'e', p, 0.0f}); }
    std::vector<Call> calls;
};

using test_support::background_at;
using test_support::distance;
using test_support::Rgb;
using test_support::rgb;
using tests::hosting::Snapshot;

// The host's window, large enough for the editor at scale 2 beside another one.
class WindowTest : public tests::hosting::HostWindow {
protected:
    WindowTest() : HostWindow(1100, 1400) {}

    struct Instance {
        std::shared_ptr<lib::ParameterSet> params = std::make_shared<lib::ParameterSet>();
        std::shared_ptr<lib::MeterState> meter = std::make_shared<lib::MeterState>();
        std::unique_ptr<Editor> editor = create_editor(params, meter);
        Recorder gestures;
        std::unique_ptr<EditorWindow> window;
        ItemProbe probe;

        bool open(std::uintptr_t parent) {
            window = editor->open(parent, gestures);
            if (!window) {
                return false;
            }
            ContextScope scope(window->session().context());
            ItemProbe::install(&probe);
            return true;
        }
        void tick() {
            probe.clear();
            window->tick();
        }
        ProbedItem item(const char* key) const {
            auto found = probe.find(key);
            EXPECT_TRUE(found) << key;
            return found ? *found : ProbedItem{};
        }
    };

    static Window native(const EditorWindow& w) { return static_cast<Window>(w.native_window()); }
};

double luminance(Rgb c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_F(WindowTest, ChildWindowHasTheScaledSize) {
    Instance a;
    ASSERT_TRUE(a.open(parent_));
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, static_cast<Window>(a.window->native_window()), &attributes);
    EXPECT_EQ(attributes.width, 460);
    EXPECT_EQ(attributes.height, 660);
    a.window.reset();

    Instance b;
    ASSERT_TRUE(b.editor->set_scale_factor(1.5f));
    ASSERT_TRUE(b.open(parent_));
    EXPECT_FALSE(b.editor->set_scale_factor(2.0f)); // refused while open
    XGetWindowAttributes(display_, static_cast<Window>(b.window->native_window()), &attributes);
    EXPECT_EQ(attributes.width, 690);
    EXPECT_EQ(attributes.height, 990);
    EXPECT_EQ(b.window->size(), (PhysicalSize{690, 990}));
    b.tick();
    const std::vector<std::uint8_t> frame = b.window->capture();
    EXPECT_EQ(frame.size(), 690u * 990u * 4u);
}

TEST_F(WindowTest, PixelsShowBackgroundMeterAndChips) {
    Instance a;
    a.meter->level_db = -45.0f; // a quarter of the meter
    (*a.params)[ParamIndex::Bend].set_normalized(1.0f);
    ASSERT_TRUE(a.open(parent_));
    a.tick();
    a.tick();
    const Snapshot w = snapshot(native(*a.window));

    // Background beside the header and below the footer.
    for (int y : {3, 8}) {
        EXPECT_RGB_NEAR(w.at(450, y), background_at(static_cast<float>(y)), 2);
    }
    EXPECT_RGB_NEAR(w.at(450, 655), background_at(655.0f), 2);

    // The bar, measured on a row below the gloss and the caption: dark green up to 1/4 width.
    const ProbedItem meter = a.item("meter:level");
    const int row = static_cast<int>(meter.max.y) - 3;
    int bar_end = -1;
    for (int x = static_cast<int>(meter.min.x) + 2; x < static_cast<int>(meter.max.x) / 2; ++x) {
        if (w.at(x, row).r < 100) {
            bar_end = x;
        }
    }
    const float expected_end = meter.min.x + 0.25f * (meter.max.x - meter.min.x);
    EXPECT_NEAR(static_cast<float>(bar_end), expected_end, 1.5f);

    // Translucent colours blend premultiplied: the card fill (150,150,150,150) adds 150 to
    // 105/255 of the background (straight alpha would give about 185), and the gloss top
    // (175,175,175,110) over a chip's field saturates to white (straight: about 210).
    const int card_y = static_cast<int>(meter.min.y) + 2;
    const Rgb under_card = background_at(static_cast<float>(card_y));
    auto premultiplied = [](int src, int dst, int alpha) {
        return std::min(255, static_cast<int>(std::lround(src + dst * (255 - alpha) / 255.0)));
    };
    const editor::Rgba card = editor::colour(Colour::CardFill);
    EXPECT_RGB_NEAR(w.at(452, card_y),
                    (Rgb{premultiplied(card.r, under_card.r, card.a),
                         premultiplied(card.g, under_card.g, card.a),
                         premultiplied(card.b, under_card.b, card.a)}),
                    2);

    // Selected chip fill (lower half, clear of text and outline) and an unselected one.
    const ProbedItem bend = a.item("chip:Pitch bend");
    EXPECT_RGB_NEAR(w.at(static_cast<int>(bend.min.x) + 8, static_cast<int>(bend.max.y) - 5),
                    rgb(Colour::ChipSelected), 2);
    const ProbedItem thru = a.item("chip:Pass audio through");
    EXPECT_RGB_NEAR(w.at(static_cast<int>(thru.min.x) + 8, static_cast<int>(thru.max.y) - 5),
                    rgb(Colour::Field), 2);
    const Rgb glossed = w.at(static_cast<int>(thru.min.x) + 20, static_cast<int>(thru.min.y) + 2);
    EXPECT_GE(std::min({glossed.r, glossed.g, glossed.b}), 250);
}

// One row per kind of edge: its outline, where along its width the straight edges are looked
// at (clear of the corners and of a knob), and the inset from the rectangle's corner at which
// a pixel lies outside the rounded shape (where a square fill or the gloss used to show).
struct Edge {
    const char* item;
    Colour outline;
    float along;
    float corner_inset;
};
constexpr Edge EDGES[] = {
    {"card:outer", Colour::Outline, 0.5f, 1.0f},  // the controls card
    {"chip:Bass", Colour::Outline, 0.5f, 2.0f},   // unselected
    {"chip:Melody", Colour::Accent, 0.5f, 2.0f},  // selected
    {"track:Gate", Colour::Outline, 0.8f, 0.0f},  // slider track
    {"meter:level", Colour::Outline, 0.5f, 0.0f}, // level meter
    {"meter:pitch", Colour::Outline, 0.5f, 0.0f}, // pitch box
    {"badge:VST", Colour::Outline, 0.5f, 1.5f},   // header badge
};

TEST_F(WindowTest, OutlinesAreWholePixelsAndCornersShowWhatLiesBehind) {
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        Instance a;
        ASSERT_TRUE(a.editor->set_scale_factor(scale));
        ASSERT_TRUE(a.open(parent_));
        a.tick();
        a.tick();
        const Snapshot p = snapshot(native(*a.window));
        const int n = std::max(1, static_cast<int>(std::lround(scale))); // outline width
        auto phys = [scale](float v) { return static_cast<int>(std::lround(v * scale)); };
        for (const Edge& edge : EDGES) {
            SCOPED_TRACE(edge.item);
            const ProbedItem item = a.item(edge.item);
            const Rgb want = rgb(edge.outline);
            // Away from the corners (and, on the track, from the knob).
            const int x = phys(item.min.x + edge.along * (item.max.x - item.min.x));
            const int top = phys(item.min.y);
            const int bottom = phys(item.max.y);
            for (int i = 0; i < n; ++i) {
                EXPECT_RGB_NEAR(p.at(x, top + i), want, 3);
                EXPECT_RGB_NEAR(p.at(x, bottom - 1 - i), want, 3);
            }
            // The rows either side are not the outline, not even half of it.
            EXPECT_GT(distance(p.at(x, top - 1), want), 20);
            EXPECT_GT(distance(p.at(x, top + n), want), 20);
            EXPECT_GT(distance(p.at(x, bottom - n - 1), want), 20);
            EXPECT_GT(distance(p.at(x, bottom), want), 20);

            // Just inside the rectangle's top-left corner, outside the rounded shape: what lies
            // behind, as seen beside the shape on the same row.
            const auto cx = static_cast<int>(std::floor((item.min.x + edge.corner_inset) * scale));
            const auto cy = static_cast<int>(std::floor((item.min.y + edge.corner_inset) * scale));
            const Rgb behind = item.min.x > 3.0f ? p.at(phys(item.min.x) - 3 * n, cy)
                                                 : background_at(static_cast<float>(cy) / scale);
            const Rgb corner = p.at(cx, cy);
            EXPECT_RGB_NEAR(corner, behind, 3);
        }
    }
}

// Pixels of the caption on one side of the bar's end: the mean luminance of what lies under
// them (the same row beside the text) and how many there are.
struct CaptionSide {
    double under = 0.0;
    int count = 0;
};

TEST_F(WindowTest, MeterCaptionReadsOnTheBarAndOnTheField) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Instance a;
        a.meter->level_db = -29.0f; // the caption straddles the end of the bar
        ASSERT_TRUE(a.editor->set_scale_factor(scale));
        ASSERT_TRUE(a.open(parent_));
        a.tick();
        a.tick();
        const Snapshot p = snapshot(native(*a.window));
        const ProbedItem meter = a.item("meter:level");
        auto phys = [scale](float v) { return static_cast<int>(std::lround(v * scale)); };
        const float bar_end = meter.min.x + (31.0f / 60.0f) * (meter.max.x - meter.min.x);
        const int end = phys(bar_end);
        const int centre = phys((meter.min.x + meter.max.x) * 0.5f);
        const int bar_ref = phys(meter.min.x + 15.0f);
        const int field_ref = phys(meter.max.x - 15.0f);
        // Glyph by glyph: a run of columns with ink, split where the bar ends.
        struct Glyph {
            bool on_bar;
            CaptionSide side;
        };
        std::vector<Glyph> glyphs;
        bool in_glyph = false;
        for (int x = centre - phys(40.0f); x < centre + phys(40.0f); ++x) {
            if (std::abs(x - end) <= 1) {
                in_glyph = false; // the bar's own anti-aliased end
                continue;
            }
            const bool on_bar = x < end;
            CaptionSide ink;
            for (int y = phys(meter.min.y) + 2 * phys(1.0f); y < phys(meter.max.y) - 2; ++y) {
                const Rgb under = p.at(on_bar ? bar_ref : field_ref, y);
                const Rgb seen = p.at(x, y);
                if (distance(seen, under) > 90) {
                    ink.under += luminance(under);
                    ++ink.count;
                }
            }
            if (ink.count == 0) {
                in_glyph = false;
                continue;
            }
            if (!in_glyph || glyphs.back().on_bar != on_bar) {
                glyphs.push_back({on_bar, {}});
            }
            in_glyph = true;
            glyphs.back().side.under += ink.under;
            glyphs.back().side.count += ink.count;
        }
        int on_bar = 0;
        int on_field = 0;
        for (const Glyph& g : glyphs) {
            const double under = g.side.under / g.side.count;
            const double text = luminance(rgb(g.on_bar ? Colour::InkOnBar : Colour::Ink));
            EXPECT_GE(contrast(text, under), 4.5) << (g.on_bar ? "on the bar" : "on the field");
            (g.on_bar ? on_bar : on_field) += 1;
        }
        EXPECT_GE(on_bar, 1) << "\"-29\" lies on the bar";
        EXPECT_GE(on_field, 1) << "\"dB\" lies on the field";
    }
}

TEST_F(WindowTest, KeysReachTheEditorOnlyOnceClickedAndTheRestGoOnToTheHost) {
    Instance a;
    ASSERT_TRUE(a.open(parent_));
    const auto child = static_cast<Window>(a.window->native_window());
    a.tick();
    a.tick();
    // Opening takes no keyboard from the host; keys that reach the window under the pointer
    // go on to the host untouched.
    EXPECT_NE(input_focus(), child);
    key(native(*a.window), XK_Tab);
    key(native(*a.window), XK_space);
    a.tick();
    EXPECT_EQ(keys_at_host(), (std::vector<unsigned long>{XK_Tab, XK_space}));
    EXPECT_NE(input_focus(), child);
    EXPECT_TRUE(a.gestures.calls.empty());

    // A click on the background takes the keyboard; Tab then moves to the Gate slider and
    // Right steps it by its 1 dB in one gesture.
    move(native(*a.window), 450, 650, true);
    press(native(*a.window), 450, 650, true);
    press(native(*a.window), 450, 650, false);
    a.tick();
    XSync(display_, False);
    EXPECT_EQ(input_focus(), child);
    a.tick();
    key(native(*a.window), XK_Tab);
    a.tick();
    key(native(*a.window), XK_Right);
    a.tick();
    ASSERT_EQ(a.gestures.calls.size(), 3u);
    EXPECT_EQ(a.gestures.calls[0].kind, 'b');
    EXPECT_EQ(a.gestures.calls[1].kind, 's');
    EXPECT_EQ(a.gestures.calls[2].kind, 'e');
    EXPECT_EQ(a.gestures.calls[1].param, ParamIndex::Gate);
    EXPECT_FLOAT_EQ(a.gestures.calls[1].value,
                    lib::normalize(lib::spec_of(ParamIndex::Gate), -44.0));

    // Space on a slider, letters and Control+Tab are the host's; Shift+Tab wraps round to the
    // last chip, which Return presses.
    a.gestures.calls.clear();
    key(native(*a.window), XK_space);
    key(native(*a.window), XK_a);
    a.tick();
    EXPECT_EQ(keys_at_host(), (std::vector<unsigned long>{XK_space, XK_a}));
    key(native(*a.window), XK_Tab, true);
    a.tick();
    key(native(*a.window), XK_Return);
    a.tick();
    EXPECT_TRUE(keys_at_host().empty());
    ASSERT_EQ(a.gestures.calls.size(), 3u);
    EXPECT_EQ(a.gestures.calls[1].param, ParamIndex::Fast);
    EXPECT_FLOAT_EQ(a.gestures.calls[1].value, 1.0f);

    // The focus ring is drawn around the focused chip.
    const ProbedItem thru = a.item("chip:Fast response");
    const Snapshot p = snapshot(native(*a.window));
    const Rgb ring =
        p.at(static_cast<int>((thru.min.x + thru.max.x) / 2), static_cast<int>(thru.min.y) - 2);
    EXPECT_RGB_NEAR(ring, rgb(Colour::Accent), 3);
}

TEST_F(WindowTest, OpensAndClosesManyTimes) {
    Instance a;
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(a.open(parent_)) << i;
        EXPECT_TRUE(a.editor->is_open());
        EXPECT_EQ(a.editor->open(parent_, a.gestures), nullptr); // one window at a time
        a.tick();
        a.window.reset();
        EXPECT_FALSE(a.editor->is_open());
    }
}

TEST_F(WindowTest, TwoInstancesDrawSideBySide) {
    Instance a;
    Instance b;
    (*b.params)[ParamIndex::Bend].set_normalized(1.0f);
    ASSERT_TRUE(a.open(parent_));
    ASSERT_TRUE(b.open(parent_));
    XMoveWindow(display_, static_cast<Window>(b.window->native_window()), 560, 0);
    XSync(display_, False);
    for (int i = 0; i < 3; ++i) {
        a.tick();
        b.tick();
    }
    const ProbedItem bend = a.item("chip:Pitch bend");
    const int x = static_cast<int>(bend.min.x) + 8;
    const int y = static_cast<int>(bend.max.y) - 5;
    EXPECT_RGB_NEAR(snapshot(native(*a.window)).at(x, y), rgb(Colour::Field), 2);
    EXPECT_RGB_NEAR(snapshot(native(*b.window)).at(x, y), rgb(Colour::ChipSelected), 2);
    a.window.reset();
    b.tick(); // the other keeps running
    EXPECT_RGB_NEAR(snapshot(native(*b.window)).at(x, y), rgb(Colour::ChipSelected), 2);
}

TEST_F(WindowTest, ClosingDuringADragEndsTheGesture) {
    Instance a;
    ASSERT_TRUE(a.open(parent_));
    a.tick();
    const ProbedItem gate = a.item("slider:Gate");
    const int x = static_cast<int>((gate.min.x + gate.max.x) / 2);
    const int y = static_cast<int>((gate.min.y + gate.max.y) / 2);
    move(native(*a.window), x, y, true);
    a.tick();
    press(native(*a.window), x, y, true);
    a.tick();
    move(native(*a.window), x + 40, y, true);
    a.tick();
    move(native(*a.window), x + 80, y, true);
    a.tick();
    ASSERT_FALSE(a.gestures.calls.empty());
    EXPECT_EQ(a.gestures.calls.front().kind, 'b');
    EXPECT_NE(a.gestures.calls.back().kind, 'e');
    a.window.reset();
    ASSERT_GE(a.gestures.calls.size(), 3u);
    EXPECT_EQ(a.gestures.calls.back().kind, 'e');
    EXPECT_EQ(a.gestures.calls.back().param, ParamIndex::Gate);
    int begins = 0;
    int ends = 0;
    for (const Call& c : a.gestures.calls) {
        begins += c.kind == 'b';
        ends += c.kind == 'e';
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(WindowTest, EventDescriptorAndBadParents) {
    Instance a;
    ASSERT_TRUE(a.open(parent_));
    EXPECT_GE(a.window->event_fd(), 0);
    a.window->handle_events(); // nothing pending: returns at once
    a.window.reset();

    Instance bad;
    EXPECT_FALSE(bad.open(0x7ffffff0)); // no such window: refused, process alive
    EXPECT_FALSE(bad.editor->is_open());
    EXPECT_FALSE(bad.open(0));
}

TEST_F(WindowTest, ParentDestroyedBeforeCloseIsSurvived) {
    Instance a;
    Window host = XCreateSimpleWindow(display_, parent_, 0, 0, 600, 700, 0, 0, 0);
    XMapWindow(display_, host);
    XSync(display_, False);
    ASSERT_TRUE(a.open(host));
    a.tick();
    XDestroyWindow(display_, host);
    XSync(display_, False);
    a.tick();
    a.window.reset();
    EXPECT_FALSE(a.editor->is_open());
}

} // namespace
} // namespace hummerlin::editor
