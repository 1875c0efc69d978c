/*
 * Checks the editor object from create_editor without ever getting a window open: how its pixel
 * size comes from logical size and scale, and which calls it refuses. The tests keep their own
 * pointer to the parameter set the editor was given. Through its editor state they change the size
 * or mark a window as open, and the editor must answer according to that state at the time of each
 * call.
 */
#include "editor/editor.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace hummerlin::editor {
namespace {

// Satisfies open, which needs a gesture receiver; the opens tried here are all refused, so it
// records nothing.
class NoGestures final : public lib::ParameterGestures {
public:
    void begin_edit(lib::ParamIndex) override {}
    void set_normalized(lib::ParamIndex, float) override {}
    void end_edit(lib::ParamIndex) override {}
};

TEST(PhysicalSize, RoundsHalfAwayFromZeroAndSaturates) {
    // Halves go up: 3 * 1.5 = 4.5 becomes 5, and 1 * 0.5 becomes 1 instead of vanishing. Each side
    // saturates on its own: 4000000000 * 4 stops at the int32 maximum while 10 * 4 is still 40.
    const struct {
        lib::EditorSize logical;
        float scale;
        PhysicalSize expected;
    } cases[] = {
        {{460, 660}, 1.0f, {460, 660}},
        {{460, 660}, 1.5f, {690, 990}},
        {{460, 660}, 1.25f, {575, 825}},
        {{460, 660}, 2.0f, {920, 1320}},
        {{3, 5}, 1.5f, {5, 8}},
        {{1, 1}, 0.5f, {1, 1}},
        {{4000000000u, 10}, 4.0f, {std::numeric_limits<std::int32_t>::max(), 40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(physical_size(c.logical, c.scale), c.expected)
            << c.logical.width << "x" << c.logical.height << " @" << c.scale;
    }
}

TEST(EditorObject, ScaleFactorIsRefusedWhileOpenAndWhenInvalid) {
    auto params = std::make_shared<lib::ParameterSet>();
    auto editor = create_editor(params, std::make_shared<lib::MeterState>());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->size(), lib::EditorState::DEFAULT_SIZE);
    EXPECT_FLOAT_EQ(editor->scale_factor(), 1.0f);
    EXPECT_TRUE(editor->set_scale_factor(1.5f));
    EXPECT_EQ(editor->physical_size(), (PhysicalSize{690, 990}));

    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(editor->set_scale_factor(bad)) << bad;
    }
    // A refused factor must leave the last accepted one in force.
    EXPECT_FLOAT_EQ(editor->scale_factor(), 1.5f);

    params->editor_state()->set_open(true); // as while a window exists
    EXPECT_FALSE(editor->set_scale_factor(2.0f));
    EXPECT_EQ(editor->physical_size(), (PhysicalSize{690, 990}));
    NoGestures gestures;
    EXPECT_EQ(editor->open(1, gestures), nullptr); // a second window is refused
    params->editor_state()->set_open(false);
    EXPECT_TRUE(editor->set_scale_factor(2.0f));
}

TEST(EditorObject, SizeFollowsTheRestoredEditorState) {
    auto params = std::make_shared<lib::ParameterSet>();
    auto editor = create_editor(params, std::make_shared<lib::MeterState>());
    // Set after the editor was created, so a size copied at creation would fail here.
    params->editor_state()->set_size({500, 700});
    EXPECT_EQ(editor->size(), (lib::EditorSize{500, 700}));
    EXPECT_EQ(editor->physical_size(), (PhysicalSize{500, 700}));
}

TEST(EditorObject, MissingHandlesAreRefused) {
    EXPECT_EQ(create_editor(nullptr, std::make_shared<lib::MeterState>()), nullptr);
    EXPECT_EQ(create_editor(std::make_shared<lib::ParameterSet>(), nullptr), nullptr);
}

TEST(EditorObject, BadParentWindowIsRefused) {
    auto params = std::make_shared<lib::ParameterSet>();
    auto editor = create_editor(params, std::make_shared<lib::MeterState>());
    NoGestures gestures;
    EXPECT_EQ(editor->open(0, gestures), nullptr);
    // A failed open must not leave the state marked open, or later scale changes would be refused.
    EXPECT_FALSE(editor->is_open());
}

} // namespace
} // namespace hummerlin::editor
