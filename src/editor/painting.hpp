#pragma once
// Painting routines shared by every control: vertical gradients, the gloss over a control's
// upper half, centred one-line text, labels, cards and left-to-right rows with vertically
// centred items. They draw into the current ImGui window and keep no state between frames.

#include "editor/fonts.hpp"
#include "editor/palette.hpp"
#include "editor/text_styles.hpp"

#include <imgui.h>

#include <cfloat>
#include <string_view>

namespace hummerlin::editor {

/// One four-vertex mesh on the atlas's white texel: top edge in `top`, bottom edge in `bottom`,
/// square corners.
void gradient_rect(ImDrawList& painter, ImVec2 min, ImVec2 max, std::uint32_t top,
                   std::uint32_t bottom);

/// A vertical gradient like gradient_rect, filling only the part of the rounded rectangle
/// (`min`, `max`, `radius`) left of `clip_right`: the corners show what lies behind.
void rounded_gradient(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius, std::uint32_t top,
                      std::uint32_t bottom, float clip_right = FLT_MAX);

/// GLOSS_TOP fading to transparent over the upper half of a control of corner `radius`,
/// inset by 1.5 pixels and kept inside the control's rounded shape.
void gloss(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius);

/// Moves both corners to the nearest physical pixel boundary, so that fills and outlines of
/// the same rectangle share their edges at any scale factor.
void snap_to_pixels(ImVec2& min, ImVec2& max);

/// A rounded rectangle filled in one colour, on whole physical pixels like outline_inside.
void fill_rounded(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius, std::uint32_t col);

/// A 1-pixel outline drawn inside the rectangle, on whole physical pixels: one pixel wide at
/// scale 1, the scale factor rounded at other scales.
void outline_inside(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius, std::uint32_t col,
                    float width = 1.0f);

/// Lets anti-aliased edges fade over one physical pixel rather than one logical pixel, and
/// keeps lines off the atlas's baked line textures, whose fade is one logical pixel too. Once
/// per frame, on the window's draw list.
void sharpen_edges(ImDrawList& painter);

/// One line of text centred on `centre`.
void centred_text(ImDrawList& painter, const FontSet& fonts, TextStyle style, ImVec2 centre,
                  std::string_view text);
/// The same in `colour` rather than the style's.
void centred_text(ImDrawList& painter, const FontSet& fonts, TextStyle style, ImVec2 centre,
                  std::string_view text, std::uint32_t colour);

/// A left-aligned label that wraps at the available width.
void label(const FontSet& fonts, TextStyle style, std::string_view text);

/// Extra vertical space on top of the item spacing.
void vertical_space(float pixels);

/// Card margins: 12 inside, 1 outline; the content starts 13 in from the card's edge.
inline constexpr float CARD_MARGIN = 12.0f;
inline constexpr float CARD_OUTLINE = 1.0f;
inline constexpr float CARD_RADIUS = 14.0f;

/// A card around the content drawn while it lives: CARD_FILL, 1-pixel OUTLINE, radius 14,
/// painted behind the content once its height is known. The content region is inset by margin
/// and outline on all four sides; the layout continues below the card.
class CardFrame {
public:
    CardFrame();
    ~CardFrame();
    CardFrame(const CardFrame&) = delete;
    CardFrame& operator=(const CardFrame&) = delete;

private:
    ImVec2 outer_min_;
    float outer_width_;
    float saved_content_max_x_;
    float saved_work_max_x_;
};

template <typename Content> void card_frame(Content&& content) {
    CardFrame frame;
    content();
}

/// Widens the content to the whole available width (a zero-height item spanning it).
void widen_to_available();

/// A left-to-right row whose items are centred vertically on a row of a fixed height and
/// separated by the item spacing.
class Row {
public:
    explicit Row(float height);
    /// Positions the next item of `height` pixels; call before adding it.
    void next(float height);
    /// Height of one line of text in `style`.
    static float text_height(const FontSet& fonts, TextStyle style);
    /// A text item in the row.
    void text(const FontSet& fonts, TextStyle style, std::string_view text);
    /// Horizontal space between items, on top of the item spacing.
    void space(float pixels);
    /// Ends the row; the layout continues below it.
    ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

private:
    ImVec2 origin_;
    float height_;
    float x_;
    bool first_ = true;
};

} // namespace hummerlin::editor
