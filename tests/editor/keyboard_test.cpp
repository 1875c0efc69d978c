// Keyboard use through whole editor frames: Tab order, chips pressed by Space and Return,
// sliders stepped by the arrow keys, the focus ring, and the keys left to the host.

#include "headless_editor.hpp"

#include "editor/palette.hpp"

#include "lib/param_values.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hummerlin::editor {
namespace {

using lib::ParamIndex;
using testing::GestureCall;
using testing::HeadlessEditor;
using Kind = GestureCall::Kind;

struct Keys {
    HeadlessEditor editor;

    Keys() { editor.frame(); }

    // One key press as the window shell hands it over; the frame after it applies it.
    bool press(Key key, bool shift = false) {
        const bool used = editor.session->press_key({key, shift});
        editor.frame();
        return used;
    }
    void tabs(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(press(Key::Tab));
        }
    }
    // The one gesture the last key sent, or a failure.
    void expect_one_gesture(ParamIndex param, float value) {
        auto& calls = editor.gestures.calls;
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].kind, Kind::Begin);
        EXPECT_EQ(calls[1].kind, Kind::Set);
        EXPECT_EQ(calls[2].kind, Kind::End);
        for (const GestureCall& c : calls) {
            EXPECT_EQ(c.param, param);
            EXPECT_EQ(c.frame, calls[0].frame);
        }
        EXPECT_FLOAT_EQ(calls[1].value, value);
        calls.clear();
    }
    // Whether an ACCENT ring is drawn just outside the item.
    bool ring_around(const std::string& key) {
        const ProbedItem item = editor.item(key);
        ImDrawData* data = editor.frame();
        for (int n = 0; n < data->CmdListsCount; ++n) {
            for (const ImDrawVert& v : data->CmdLists[n]->VtxBuffer) {
                if (v.col != packed(Colour::Accent)) {
                    continue;
                }
                const float out = std::max({item.min.x - v.pos.x, v.pos.x - item.max.x,
                                            item.min.y - v.pos.y, v.pos.y - item.max.y});
                if (out > 0.5f && out < 3.5f) {
                    return true;
                }
            }
        }
        return false;
    }
};

float gate_at(float db) {
    return lib::normalize(lib::spec_of(ParamIndex::Gate), db);
}

TEST(Keyboard, TabOrderArrowStepsAndChipPresses) {
    Keys k;
    // Nothing has the focus yet: Space and the arrows are the host's.
    EXPECT_FALSE(k.press(Key::Space));
    EXPECT_FALSE(k.press(Key::Right));

    // Tab starts at the Gate slider; each arrow press is one step in a gesture of its own.
    ASSERT_TRUE(k.press(Key::Tab));
    EXPECT_TRUE(k.ring_around("slider:Gate"));
    EXPECT_TRUE(k.press(Key::Right));
    k.expect_one_gesture(ParamIndex::Gate, gate_at(-44.0f));
    EXPECT_TRUE(k.press(Key::Down));
    k.expect_one_gesture(ParamIndex::Gate, gate_at(-45.0f));
    EXPECT_TRUE(k.press(Key::Left));
    k.expect_one_gesture(ParamIndex::Gate, gate_at(-46.0f));
    EXPECT_FALSE(k.press(Key::Space)); // a slider takes no Space
    EXPECT_FALSE(k.press(Key::Return));

    // Reading order: Pitch confidence is second, stepped by its own step of 0.01.
    ASSERT_TRUE(k.press(Key::Tab));
    EXPECT_TRUE(k.press(Key::Up));
    k.expect_one_gesture(ParamIndex::Conf, lib::normalize(lib::spec_of(ParamIndex::Conf), 0.51));
    ASSERT_TRUE(k.press(Key::Tab, true)); // back to Gate
    EXPECT_TRUE(k.press(Key::Left));
    k.expect_one_gesture(ParamIndex::Gate, gate_at(-47.0f));

    // Five sliders, then Melody and Bass: Space presses Bass, Return presses it again (it is
    // selected by then, so nothing is sent); the arrows are not a chip's.
    k.tabs(6);
    EXPECT_TRUE(k.ring_around("chip:Bass"));
    EXPECT_FALSE(k.ring_around("chip:Melody"));
    EXPECT_TRUE(k.press(Key::Space));
    k.expect_one_gesture(ParamIndex::Bass, 1.0f);
    EXPECT_TRUE(k.press(Key::Return));
    EXPECT_TRUE(k.editor.gestures.calls.empty());
    EXPECT_FALSE(k.press(Key::Left));

    // The octave chips, then the toggles; Tab wraps round to Gate.
    k.tabs(3); // -2, -1, 0
    k.tabs(1); // +1
    EXPECT_TRUE(k.press(Key::Return));
    k.expect_one_gesture(ParamIndex::Octave, 0.75f);
    k.tabs(3); // +2, Pitch bend, Pass audio through
    EXPECT_TRUE(k.press(Key::Space));
    k.expect_one_gesture(ParamIndex::Thru, 1.0f);
    k.tabs(1);
    EXPECT_TRUE(k.ring_around("chip:Fast response"));
    EXPECT_TRUE(k.press(Key::Space));
    k.expect_one_gesture(ParamIndex::Fast, 1.0f);
    k.tabs(1);
    EXPECT_TRUE(k.ring_around("slider:Gate"));
    ASSERT_TRUE(k.press(Key::Tab, true)); // and back round to the last chip
    EXPECT_TRUE(k.ring_around("chip:Fast response"));
}

TEST(Keyboard, ShiftTabFromNothingStartsAtTheLastControl) {
    Keys k;
    ASSERT_TRUE(k.press(Key::Tab, true));
    EXPECT_TRUE(k.ring_around("chip:Fast response"));
    EXPECT_TRUE(k.press(Key::Space));
    k.expect_one_gesture(ParamIndex::Fast, 1.0f);
}

TEST(Keyboard, ASliderAtTheEndOfItsRangeSendsNothing) {
    Keys k;
    (*k.editor.params)[ParamIndex::Gate].set_normalized(1.0f);
    k.tabs(1);
    EXPECT_TRUE(k.press(Key::Right));
    EXPECT_TRUE(k.editor.gestures.calls.empty());
    EXPECT_TRUE(k.press(Key::Left));
    k.expect_one_gesture(ParamIndex::Gate, gate_at(-11.0f));
}

TEST(Keyboard, AClickFocusesItsControlWithoutARingAndAClickElsewhereClearsIt) {
    Keys k;
    k.editor.click("chip:Bass");
    k.expect_one_gesture(ParamIndex::Bass, 1.0f);
    EXPECT_FALSE(k.ring_around("chip:Bass"));
    EXPECT_TRUE(k.press(Key::Space));             // the clicked chip has the focus
    EXPECT_TRUE(k.editor.gestures.calls.empty()); // Bass is selected already
    EXPECT_TRUE(k.ring_around("chip:Bass"));      // used by key, the focus shows
    ASSERT_TRUE(k.press(Key::Tab, true));
    EXPECT_TRUE(k.press(Key::Space));
    k.expect_one_gesture(ParamIndex::Bass, 0.0f); // Melody

    k.editor.click(ImVec2(450.0f, 650.0f)); // the background below the footer
    EXPECT_FALSE(k.press(Key::Space));
    EXPECT_FALSE(k.ring_around("chip:Melody"));
}

TEST(Keyboard, KeysPressedBeforeAFrameAreAppliedOnePerFrame) {
    Keys k;
    k.tabs(1);
    EXPECT_TRUE(k.editor.session->press_key({Key::Right, false}));
    EXPECT_TRUE(k.editor.session->press_key({Key::Right, false}));
    k.editor.frame();
    const auto& calls = k.editor.gestures.calls;
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_FLOAT_EQ(calls[1].value, gate_at(-44.0f));
    EXPECT_FLOAT_EQ(calls[4].value, gate_at(-43.0f));
}

} // namespace
} // namespace hummerlin::editor
