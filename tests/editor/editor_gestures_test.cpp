// Pointer input through whole editor frames, checked against the gestures the host receives.

#include "headless_editor.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace hummerlin::editor {
namespace {

using lib::ParamIndex;
using testing::GestureCall;
using testing::HeadlessEditor;
using Kind = GestureCall::Kind;

// Plays pointer input into a headless editor and checks the Begin, Set and End calls recorded for
// the host. A test builds a frame, finds a control by its key, clicks or drags it, then reads the
// calls in the order they came. Each test or table row has its own editor, so the call list holds
// nothing but that case's input. Slider expectations come from track_value, which works from the
// probed rectangle. The batched cases queue raw events on the session instead, to put several into
// one tick.
struct ChipCase {
    const char* chip;
    ParamIndex preset_param;
    float preset_normalized;
    ParamIndex param;
    std::optional<float> sent; // nothing: no gesture at all
};

TEST(ChipGestures, EachClickSendsOneGestureOrNone) {
    // Mode and octave chips pick a value, so clicking the one already chosen sends nothing; the
    // last three names are toggles and send the opposite value each time. Octaves -2 to +2 spread
    // evenly over 0 to 1: -1 gives (-1 + 2) / 4 = 0.25.
    const ChipCase cases[] = {
        {"chip:Bass", ParamIndex::Bass, 0.0f, ParamIndex::Bass, 1.0f},
        {"chip:Melody", ParamIndex::Bass, 1.0f, ParamIndex::Bass, 0.0f},
        {"chip:Melody", ParamIndex::Bass, 0.0f, ParamIndex::Bass, std::nullopt},
        {"chip:Bass", ParamIndex::Bass, 1.0f, ParamIndex::Bass, std::nullopt},
        {"chip:-2", ParamIndex::Octave, 0.5f, ParamIndex::Octave, 0.0f},
        {"chip:-1", ParamIndex::Octave, 0.5f, ParamIndex::Octave, 0.25f},
        {"chip:+1", ParamIndex::Octave, 0.5f, ParamIndex::Octave, 0.75f},
        {"chip:+2", ParamIndex::Octave, 0.5f, ParamIndex::Octave, 1.0f},
        {"chip:0", ParamIndex::Octave, 0.5f, ParamIndex::Octave, std::nullopt},
        {"chip:0", ParamIndex::Octave, 1.0f, ParamIndex::Octave, 0.5f},
        {"chip:+2", ParamIndex::Octave, 1.0f, ParamIndex::Octave, std::nullopt},
        {"chip:Pitch bend", ParamIndex::Bend, 0.0f, ParamIndex::Bend, 1.0f},
        {"chip:Pitch bend", ParamIndex::Bend, 1.0f, ParamIndex::Bend, 0.0f},
        {"chip:Pass audio through", ParamIndex::Thru, 0.0f, ParamIndex::Thru, 1.0f},
        {"chip:Pass audio through", ParamIndex::Thru, 1.0f, ParamIndex::Thru, 0.0f},
        {"chip:Fast response", ParamIndex::Fast, 0.0f, ParamIndex::Fast, 1.0f},
        {"chip:Fast response", ParamIndex::Fast, 1.0f, ParamIndex::Fast, 0.0f},
    };
    for (const ChipCase& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " preset " + std::to_string(c.preset_normalized));
        HeadlessEditor editor;
        (*editor.params)[c.preset_param].set_normalized(c.preset_normalized);
        // The preset was written straight to the parameter before this frame, so it leaves no
        // gesture in the list and the chips are built from it.
        editor.frame();
        editor.click(c.chip);
        const auto& calls = editor.gestures.calls;
        if (!c.sent) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].kind, Kind::Begin);
        EXPECT_EQ(calls[1].kind, Kind::Set);
        EXPECT_EQ(calls[2].kind, Kind::End);
        for (const GestureCall& call : calls) {
            EXPECT_EQ(call.param, c.param);
            EXPECT_EQ(call.frame, calls[0].frame); // all three in one frame
        }
        EXPECT_FLOAT_EQ(calls[1].value, *c.sent);
    }
}

TEST(ChipGestures, PitchBendFlipsOnEveryClick) {
    HeadlessEditor editor;
    editor.frame();
    for (int i = 0; i < 4; ++i) {
        editor.click("chip:Pitch bend");
    }
    const auto& calls = editor.gestures.calls;
    ASSERT_EQ(calls.size(), 12u);
    // Each click adds three calls, so the Set calls sit at 1, 4, 7 and 10 and carry 1, 0, 1, 0.
    // That works only if one click's value has reached the parameter before the next click reads
    // it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(calls[i * 3 + 1].value, i % 2 == 0 ? 1.0f : 0.0f);
    }
    EXPECT_FALSE((*editor.params)[ParamIndex::Bend].value_b());
}

TEST(ChipGestures, PressThenDragOffAndBackIsNoClick) {
    HeadlessEditor editor;
    editor.frame();
    const ImVec2 c = HeadlessEditor::centre(editor.item("chip:Bass"));
    editor.move(c);
    editor.press(c);
    // Bass is 60 px wide, so 40 px from its centre is 10 px past its edge. Leaving with the button
    // down cancels the click, even though the release is back on the chip.
    editor.move({c.x + 40.0f, c.y});
    editor.move(c);
    editor.release(c);
    EXPECT_TRUE(editor.gestures.calls.empty());
}

// Normalised value under pointer x on a slider track: (x - min - 9) / (w - 18), clamped.
float track_value(const ProbedItem& slider, float x) {
    const float w = slider.max.x - slider.min.x;
    // The 9 px at either end map to 0 and 1. On a 242 px slider, x at 121 gives (121 - 9) / 224 =
    // 0.5. The width must exceed 18, or the divisor is zero or negative.
    return std::clamp((x - slider.min.x - 9.0f) / (w - 18.0f), 0.0f, 1.0f);
}

TEST(SliderGestures, ClickSendsBeginSetEndInOneFrame) {
    const struct {
        float offset; // from the track's left edge; negative: from its right edge
        float expected;
    } cases[] = {{121.0f, track_value({"", {0, 0}, {242, 0}}, 121.0f)},
                 {3.0f, 0.0f},
                 {8.9f, 0.0f},
                 {-3.0f, 1.0f},
                 {-8.9f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        HeadlessEditor editor;
        editor.frame();
        const ProbedItem gate = editor.item("slider:Gate");
        // A negative offset counts back from the right edge: -3 lands 3 px inside it, within the 9
        // px end margin, so the value is 1.
        const float x = c.offset >= 0.0f ? gate.min.x + c.offset : gate.max.x + c.offset;
        editor.click(ImVec2(x, HeadlessEditor::centre(gate).y));
        const auto& calls = editor.gestures.calls;
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].kind, Kind::Begin);
        EXPECT_EQ(calls[1].kind, Kind::Set);
        EXPECT_EQ(calls[2].kind, Kind::End);
        EXPECT_EQ(calls[0].frame, calls[2].frame);
        EXPECT_EQ(calls[1].param, ParamIndex::Gate);
        EXPECT_NEAR(calls[1].value, c.expected, 1e-6f);
    }
}

TEST(SliderGestures, DragIsOneGestureFollowingThePointerClamped) {
    HeadlessEditor editor;
    editor.frame();
    const ProbedItem slider = editor.item("slider:New-note distance");
    const float y = HeadlessEditor::centre(slider).y;
    const float start = HeadlessEditor::centre(slider).x;
    editor.move({start, y});
    editor.press({start, y});
    // Right, out past the track's end, far left beyond the window, back inside; off the row too.
    const float xs[] = {start + 10.0f, start + 60.0f, slider.max.x + 50.0f, -200.0f,
                        slider.min.x + 40.0f};
    for (float x : xs) {
        // The row is 20 px high, so 30 px below its centre is off the row; a drag in progress must
        // go on following x alone.
        editor.move({x, y + 30.0f});
    }
    editor.release({slider.min.x + 40.0f, y + 30.0f});
    editor.frame();

    const auto& calls = editor.gestures.calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, Kind::Begin);
    EXPECT_EQ(calls.back().kind, Kind::End);
    std::vector<float> sets;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].param, ParamIndex::Split);
        // Between the first and last call nothing but Set may appear, so a drag that ended and
        // began again halfway would fail here.
        if (i > 0 && i + 1 < calls.size()) {
            ASSERT_EQ(calls[i].kind, Kind::Set) << i;
            sets.push_back(calls[i].value);
        }
    }
    // The drag starts once the pointer passes ImGui's threshold, so the first move (10 px)
    // already counts; every later move sets the value under the pointer.
    ASSERT_EQ(sets.size(), std::size(xs));
    for (std::size_t i = 0; i < sets.size(); ++i) {
        EXPECT_NEAR(sets[i], track_value(slider, xs[i]), 1e-6f) << i;
        // The tolerance above would let 1.0000005 through; the range sent to the host has to hold
        // exactly.
        EXPECT_GE(sets[i], 0.0f);
        EXPECT_LE(sets[i], 1.0f);
    }
    EXPECT_FLOAT_EQ(sets[2], 1.0f);
    EXPECT_FLOAT_EQ(sets[3], 0.0f);
}

TEST(SliderGestures, EachRowChangesOnlyItsOwnParameter) {
    const std::pair<const char*, ParamIndex> rows[] = {
        {"slider:Gate", ParamIndex::Gate},
        {"slider:Pitch confidence", ParamIndex::Conf},
        {"slider:New-note distance", ParamIndex::Split},
        {"slider:Note settle", ParamIndex::Settle},
        {"slider:Release", ParamIndex::Rel},
    };
    for (const auto& [key, param] : rows) {
        HeadlessEditor editor;
        editor.frame();
        editor.click(key);
        // Three calls, all for the row's own parameter, rule out both a wrong binding and a second
        // parameter changing along with it.
        ASSERT_EQ(editor.gestures.calls.size(), 3u) << key;
        for (const GestureCall& call : editor.gestures.calls) {
            EXPECT_EQ(call.param, param) << key;
        }
    }
}

// A host's run loop may hand over a whole press-move-release between two ticks; the frames
// built from it must still see the press where it happened and the moves before the release.
TEST(BatchedInput, EventsOfOneTickKeepTheirOrderAcrossFrames) {
    using Kind_ = PointerEvent::Kind;
    {
        SCOPED_TRACE("press beside a chip, slide onto it, release: no click");
        HeadlessEditor editor;
        editor.frame();
        const ProbedItem bass = editor.item("chip:Bass");
        const ImVec2 c = HeadlessEditor::centre(bass);
        const float outside_y = bass.max.y + 3.0f; // between the chip rows
        // All four events wait for the single frame call below. If only the final position were
        // kept, the press would seem to be on the chip and the release would count as a click.
        editor.session->queue({Kind_::Move, c.x, outside_y});
        editor.session->queue({Kind_::Press, c.x, outside_y});
        editor.session->queue({Kind_::Move, c.x, c.y});
        editor.session->queue({Kind_::Release, c.x, c.y});
        editor.frame();
        EXPECT_TRUE(editor.gestures.calls.empty());
    }
    {
        SCOPED_TRACE("press on a slider, drag, release: one drag gesture");
        HeadlessEditor editor;
        editor.frame();
        const ProbedItem slider = editor.item("slider:Gate");
        const ImVec2 c = HeadlessEditor::centre(slider);
        editor.session->queue({Kind_::Move, c.x, c.y});
        editor.session->queue({Kind_::Press, c.x, c.y});
        editor.session->queue({Kind_::Move, c.x + 30.0f, c.y});
        // The release lies past the track's end, where the value would be 1. It must not add a
        // Set: the expected value is that of the last move, (151 - 9) / 224, about 0.634.
        editor.session->queue({Kind_::Release, slider.max.x + 40.0f, c.y});
        editor.frame();
        const auto& calls = editor.gestures.calls;
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].kind, Kind::Begin);
        EXPECT_EQ(calls[1].kind, Kind::Set);
        EXPECT_NEAR(calls[1].value, track_value(slider, c.x + 30.0f), 1e-6f);
        EXPECT_EQ(calls[2].kind, Kind::End);
    }
}

TEST(SliderGestures, ClosingDuringADragEndsTheGesture) {
    HeadlessEditor editor;
    editor.frame();
    const ImVec2 c = HeadlessEditor::centre(editor.item("slider:Release"));
    editor.move(c);
    editor.press(c);
    editor.move({c.x + 30.0f, c.y});
    ASSERT_TRUE(editor.session->gesture_open(ParamIndex::Rel));
    // Taken while the gesture is open, so the one call added after it can only come from
    // destroying the session.
    const std::size_t before = editor.gestures.calls.size();
    editor.session.reset();
    const auto& calls = editor.gestures.calls;
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().kind, Kind::End);
    EXPECT_EQ(calls.back().param, ParamIndex::Rel);
}

} // namespace
} // namespace hummerlin::editor
