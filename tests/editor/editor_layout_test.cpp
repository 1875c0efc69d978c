// Where things land at the default size, and what the draw lists carry.

#include "headless_editor.hpp"

#include "editor/fish_logo.hpp"
#include "editor/palette.hpp"
#include "editor/widgets.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace hummerlin::editor {
namespace {

using testing::HeadlessEditor;

// Checks built frames in two ways: by the rectangles the probe recorded under each control's name,
// and by the vertices in the draw lists that frame() returns. Rectangles show positions and sizes;
// vertices, picked out by colour, show what was painted. The numbers hang together: a 460 px
// editor less 13 px at each side leaves 434 px of card content, and a slider row spends 118 on its
// label, 8 on a gap and 242 on the slider. Changing one of them in the layout moves several
// expectations here.
float width(const ProbedItem& item) {
    return item.max.x - item.min.x;
}

TEST(Layout, DefaultSizeGivesFullWidthCardsAndSliderRows) {
    HeadlessEditor editor;
    editor.frame();
    std::vector<ProbedItem> cards;
    std::vector<ProbedItem> outers;
    // Both cards use the same two names, so the whole list is walked and the cards are told apart
    // by their order.
    for (const ProbedItem& item : editor.probe.items()) {
        if (item.name == "card:content") {
            cards.push_back(item);
        } else if (item.name == "card:outer") {
            outers.push_back(item);
        }
    }
    ASSERT_EQ(cards.size(), 2u);
    ASSERT_EQ(outers.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(width(cards[i]), 434.0f);
        EXPECT_FLOAT_EQ(cards[i].min.x, 13.0f);
        EXPECT_FLOAT_EQ(outers[i].min.x, 0.0f);
        EXPECT_FLOAT_EQ(outers[i].max.x, 460.0f);
        EXPECT_FLOAT_EQ(outers[i].min.y + 13.0f, cards[i].min.y);
    }
    EXPECT_LT(outers[0].max.y, outers[1].min.y); // listening card above the controls card

    const char* rows[] = {"slider:Gate", "slider:Pitch confidence", "slider:New-note distance",
                          "slider:Note settle", "slider:Release"};
    float last_y = 0.0f;
    for (const char* key : rows) {
        const ProbedItem slider = editor.item(key);
        EXPECT_FLOAT_EQ(width(slider), 242.0f) << key;
        EXPECT_FLOAT_EQ(slider.max.y - slider.min.y, 20.0f) << key;
        EXPECT_FLOAT_EQ(slider.min.x, 13.0f + 118.0f + 8.0f) << key;
        EXPECT_GT(slider.min.y, last_y) << key;
        last_y = slider.min.y;
    }
    EXPECT_FLOAT_EQ(width(editor.item("meter:level")), 434.0f);
    EXPECT_FLOAT_EQ(width(editor.item("meter:pitch")), 434.0f);
}

TEST(Layout, ChipSizesAndRowOrder) {
    HeadlessEditor editor;
    editor.frame();
    const struct {
        const char* key;
        float width;
    } chips[] = {{"chip:Melody", 74}, {"chip:Bass", 60}, {"chip:-2", 34}, {"chip:-1", 34},
                 {"chip:0", 34},      {"chip:+1", 34},   {"chip:+2", 34}};
    // Runs on across both groups: the octave chips must start further right than Bass as well as
    // keep their own order.
    float last_x = 0.0f;
    for (const auto& c : chips) {
        const ProbedItem chip = editor.item(c.key);
        EXPECT_FLOAT_EQ(width(chip), c.width) << c.key;
        EXPECT_FLOAT_EQ(chip.max.y - chip.min.y, 24.0f) << c.key;
        EXPECT_GT(chip.min.x, last_x) << c.key;
        last_x = chip.min.x;
    }
    EXPECT_FLOAT_EQ(editor.item("chip:Bass").min.x - editor.item("chip:Melody").max.x, 8.0f);
    EXPECT_FLOAT_EQ(editor.item("chip:0").min.x - editor.item("chip:-1").max.x, 8.0f);
    const ProbedItem bend = editor.item("chip:Pitch bend");
    const ProbedItem thru = editor.item("chip:Pass audio through");
    const ProbedItem fast = editor.item("chip:Fast response");
    EXPECT_FLOAT_EQ(width(bend), 92.0f);
    EXPECT_FLOAT_EQ(width(thru), 140.0f);
    EXPECT_FLOAT_EQ(width(fast), 112.0f);
    EXPECT_GT(bend.min.y, editor.item("chip:Melody").max.y);
    // One row, left to right, inside the card at the default width.
    EXPECT_FLOAT_EQ(fast.min.y, bend.min.y);
    EXPECT_FLOAT_EQ(fast.min.x - thru.max.x, 8.0f);
    EXPECT_LT(fast.max.x, 460.0f);
}

TEST(Layout, NarrowRowKeepsTheSliderAtSixtyPixels) {
    // A row has 434 - 118 - 8 = 308 px after its label, and 66 of them stay free beside the
    // slider: 308 - 66 = 242. At 126 the result is just 60, and 10 would go negative, so the floor
    // of 60 applies.
    EXPECT_FLOAT_EQ(slider_width(308.0f), 242.0f);
    EXPECT_FLOAT_EQ(slider_width(126.0f), 60.0f);
    EXPECT_FLOAT_EQ(slider_width(10.0f), 60.0f);
    // With the same margins and label, a 200 px editor has 200 - 26 - 126 = 48 px left, less than
    // the slider alone takes.
    HeadlessEditor editor(lib::EditorSize{200, 660});
    editor.frame();
    EXPECT_FLOAT_EQ(width(editor.item("slider:Gate")), 60.0f);
}

// Vertices of one colour in the frame's draw lists.
std::vector<ImDrawVert> vertices_of(const ImDrawData& data, std::uint32_t colour) {
    std::vector<ImDrawVert> found;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (const ImDrawVert& v : data.CmdLists[n]->VtxBuffer) {
            // An exact match takes in alpha, so the transparent outer vertices of ImGui's smoothed
            // edges are not counted.
            if (v.col == colour) {
                found.push_back(v);
            }
        }
    }
    return found;
}

// The bar's vertices: opaque, of the dark green gradient, within the meter's rows.
std::vector<ImDrawVert> bar_vertices(const ImDrawData& data, const ProbedItem& meter) {
    std::vector<ImDrawVert> found;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (const ImDrawVert& v : data.CmdLists[n]->VtxBuffer) {
            const unsigned r = v.col & 0xFFu;
            const unsigned g = (v.col >> 8) & 0xFFu;
            const unsigned b = (v.col >> 16) & 0xFFu;
            const bool green = (v.col >> 24) == 0xFFu && r <= 44 && g >= r + 30 && b < g;
            // Only the height is limited. A bar too long for the meter is still returned, so the
            // caller can see the overshoot.
            if (green && v.pos.y >= meter.min.y && v.pos.y <= meter.max.y) {
                found.push_back(v);
            }
        }
    }
    return found;
}

// Whether p lies inside the rounded rectangle, `slack` pixels allowed.
bool inside_rounded(ImVec2 p, ImVec2 min, ImVec2 max, float radius, float slack) {
    // Moves p to the nearest point of the rectangle shrunk by the radius; p is inside when it is
    // at most a radius away. With a 100 by 40 box at the origin and radius 10, p = (1, 1) goes to
    // (10, 10), and 81 + 81 = 162 exceeds 100, so it is outside. Both sides must be at least twice
    // the radius, as std::clamp needs its bounds in order.
    const float cx = std::clamp(p.x, min.x + radius, max.x - radius);
    const float cy = std::clamp(p.y, min.y + radius, max.y - radius);
    const float dx = p.x - cx;
    const float dy = p.y - cy;
    return p.x >= min.x - slack && p.x <= max.x + slack && p.y >= min.y - slack &&
           p.y <= max.y + slack && dx * dx + dy * dy <= (radius + slack) * (radius + slack);
}

TEST(DrawLists, MeterBarLengthFollowsTheLevel) {
    // The bar's share is (level + 60) / 60, held to 1 at the top; at -60 and below there is no
    // bar. At -59.4 it is only 4.34 px long, narrower than the rounded end it has to stay inside.
    const struct {
        float level;
        float fraction; // negative: no bar
    } cases[] = {{-120.0f, -1.0f}, {-60.0f, -1.0f}, {-59.4f, 0.6f / 60.0f},
                 {-30.0f, 0.5f},   {0.0f, 1.0f},    {3.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        HeadlessEditor editor;
        editor.meter->level_db = c.level;
        ImDrawData* data = editor.frame();
        const ProbedItem meter = editor.item("meter:level");
        const auto bar = bar_vertices(*data, meter);
        if (c.fraction < 0.0f) {
            EXPECT_TRUE(bar.empty());
            continue;
        }
        ASSERT_FALSE(bar.empty());
        float left = meter.max.x;
        float right = meter.min.x;
        for (const ImDrawVert& v : bar) {
            left = std::min(left, v.pos.x);
            right = std::max(right, v.pos.x);
            // Inside the meter's rounded shape, so its corners show the card behind them.
            EXPECT_TRUE(inside_rounded(v.pos, meter.min, meter.max, 10.0f, 0.01f))
                << v.pos.x << ", " << v.pos.y;
        }
        // The solid part ends half a pixel inside the ends; the edges fade over that half.
        EXPECT_NEAR(left, meter.min.x, 0.51f);
        EXPECT_NEAR(right, meter.min.x + c.fraction * 434.0f, 0.51f);
    }
}

TEST(DrawLists, HoverFillsOnlyAnUnselectedChip) {
    const std::uint32_t hover = packed(Colour::FieldHover);
    HeadlessEditor editor;
    editor.frame();
    EXPECT_TRUE(vertices_of(*editor.frame(), hover).empty());
    editor.move(HeadlessEditor::centre(editor.item("chip:Bass")));
    EXPECT_FALSE(vertices_of(*editor.frame(), hover).empty());
    editor.move(HeadlessEditor::centre(editor.item("chip:Melody"))); // selected
    // An empty result here also shows that Bass lost its hover fill once the pointer had left.
    EXPECT_TRUE(vertices_of(*editor.frame(), hover).empty());
}

TEST(DrawLists, SelectedChipsUseTheSelectedFill) {
    HeadlessEditor editor;
    const std::uint32_t selected = packed(Colour::ChipSelected);
    const std::size_t fresh = vertices_of(*editor.frame(), selected).size();
    EXPECT_GT(fresh, 0u); // Melody and octave 0
    (*editor.params)[lib::ParamIndex::Bend].set_normalized(1.0f);
    (*editor.params)[lib::ParamIndex::Thru].set_normalized(1.0f);
    // Two selected chips have become four, so the count doubles. This holds while each selected
    // fill takes the same number of vertices, whatever its chip's width.
    EXPECT_EQ(vertices_of(*editor.frame(), selected).size(), fresh * 2);
}

TEST(FishLogo, OutlineHasFortyNinePointsClosedAndSymmetric) {
    const auto points = fish_body_outline();
    EXPECT_FLOAT_EQ(points.front().x, 1.0f);
    EXPECT_FLOAT_EQ(points.front().y, 18.0f);
    EXPECT_NEAR(points.back().x, points.front().x, 1e-5f);
    EXPECT_NEAR(points.back().y, points.front().y, 1e-5f);
    EXPECT_NEAR(points[12].x, 22.3f, 1e-5f); // end of segment 1
    EXPECT_NEAR(points[24].x, 39.1f, 1e-5f); // the tail end
    // Mirrors the outline about y = 18: point i on one side pairs with 48 - i on the other. At i =
    // 24 the tail is paired with itself, which puts it on the axis.
    for (std::size_t i = 0; i <= 24; ++i) {
        const ImVec2 a = points[i];
        const ImVec2 b = points[48 - i];
        EXPECT_NEAR(a.x, b.x, 1e-4f) << i;
        EXPECT_NEAR(a.y - 18.0f, 18.0f - b.y, 1e-4f) << i;
    }
}

// The program of its own (hummerlin-live) has no track or plug-in chain to speak of: its
// header and footer say so, and nothing moves.
TEST(Layout, StandaloneTextsTakeThePluginsPlaces) {
    HeadlessEditor plugin;
    HeadlessEditor standalone(lib::EditorState::DEFAULT_SIZE, {}, STANDALONE_TEXTS);
    const ProbedItem vst = plugin.item("badge:VST");
    const ProbedItem jack = standalone.item("badge:JACK");
    // Left edge and bottom are compared, not the right edge, since the two words may differ in
    // width.
    EXPECT_EQ(vst.min.x, jack.min.x);
    EXPECT_EQ(vst.max.y, jack.max.y);
    EXPECT_FALSE(standalone.probe.find("badge:VST"));
    EXPECT_EQ(plugin.item("card:content").min.y, standalone.item("card:content").min.y);
}

} // namespace
} // namespace hummerlin::editor
