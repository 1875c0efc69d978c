/*
 * Draws gradients, fills, outlines and text into ImGui draw lists and lays out cards and rows. The
 * rounded gradients take an outline from ImGui's path builder, cut it to the visible part, have it
 * filled in white and then recolour the new vertices by height. The rounded shapes snap their
 * rectangle to physical pixels first, so a fill and an outline of one rectangle meet. CardFrame
 * and Row work by scope: the constructor notes the cursor, the content is placed in between, and
 * the destructor submits one dummy item of the whole size so that layout continues below.
 */
#include "editor/painting.hpp"

#include "editor/item_probe.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace hummerlin::editor {

void gradient_rect(ImDrawList& painter, ImVec2 min, ImVec2 max, std::uint32_t top,
                   std::uint32_t bottom) {
    const ImVec2 uv = painter._Data->TexUvWhitePixel;
    painter.PrimReserve(6, 4);
    // Read after PrimReserve, which may start a new vertex offset and restart the index at 0, and
    // before the vertex writes, which advance it.
    const auto base = static_cast<ImDrawIdx>(painter._VtxCurrentIdx);
    painter.PrimWriteVtx(min, uv, top);
    painter.PrimWriteVtx(ImVec2(max.x, min.y), uv, top);
    painter.PrimWriteVtx(max, uv, bottom);
    painter.PrimWriteVtx(ImVec2(min.x, max.y), uv, bottom);
    painter.PrimWriteIdx(base);
    painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
    painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
    painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
    painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + 3));
    painter.PrimWriteIdx(base);
}

namespace {

float pixel_scale() {
    const float s = ImGui::GetIO().DisplayFramebufferScale.x;
    return s > 0.0f ? s : 1.0f;
}

// Blends the four packed bytes separately; adding 0.5 makes the truncating cast round to nearest.
// `t` must lie in 0..1, or a byte could spill into its neighbour. Halfway from GlossTop to
// Transparent, 175 becomes 88 and alpha 110 becomes 55.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFFu);
        const float cb = static_cast<float>((b >> shift) & 0xFFu);
        out |= static_cast<std::uint32_t>(ca + (cb - ca) * t + 0.5f) << shift;
    }
    return out;
}

// Keeps the part of a convex polygon on one side of an axis-parallel line.
void clip(ImVector<ImVec2>& poly, int axis, float limit, bool keep_below) {
    ImVector<ImVec2> out;
    out.reserve(poly.Size + 2);
    auto inside = [&](const ImVec2& p) {
        const float v = axis == 0 ? p.x : p.y;
        return keep_below ? v <= limit : v >= limit;
    };
    for (int i = 0; i < poly.Size; ++i) {
        const ImVec2 a = poly[i];
        const ImVec2 b = poly[(i + 1) % poly.Size];
        if (inside(a)) {
            out.push_back(a);
        }
        // An edge that crosses the limit gains the crossing point; its ends lie on different
        // sides, so vb - va is not zero. From x = 0 to 10 with limit 4, t is 0.4.
        if (inside(a) != inside(b)) {
            const float va = axis == 0 ? a.x : a.y;
            const float vb = axis == 0 ? b.x : b.y;
            const float t = (limit - va) / (vb - va);
            out.push_back(ImVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
        }
    }
    poly.swap(out);
}

// Fills a convex polygon with a vertical gradient from `top` at y0 to `bottom` at y1.
void gradient_polygon(ImDrawList& painter, const ImVector<ImVec2>& poly, float y0, float y1,
                      std::uint32_t top, std::uint32_t bottom) {
    if (poly.Size < 3) {
        return;
    }
    const int first = painter.VtxBuffer.Size;
    // Opaque white gives the solid vertices full alpha and the fringe zero, so the loop can tell
    // them apart even where the gradient itself is transparent.
    painter.AddConvexPolyFilled(poly.Data, poly.Size, IM_COL32_WHITE);
    const float span = y1 - y0;
    for (int i = first; i < painter.VtxBuffer.Size; ++i) {
        ImDrawVert& v = painter.VtxBuffer[i];
        // The fringe is white with zero alpha, which premultiplied blending would add as light.
        if ((v.col & IM_COL32_A_MASK) == 0) {
            v.col = 0; // the anti-aliased fringe fades to nothing
            continue;
        }
        const float t = span > 0.0f ? std::clamp((v.pos.y - y0) / span, 0.0f, 1.0f) : 0.0f;
        v.col = mix(top, bottom, t);
    }
}

ImVector<ImVec2> rounded_outline(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius) {
    // PathRect appends to the painter's current path, so that must be empty on entry; the swap
    // takes the points and leaves it empty again.
    painter.PathRect(min, max, radius, ImDrawFlags_RoundCornersAll);
    ImVector<ImVec2> poly;
    poly.swap(painter._Path);
    painter.PathClear();
    return poly;
}

} // namespace

void rounded_gradient(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius, std::uint32_t top,
                      std::uint32_t bottom, float clip_right) {
    snap_to_pixels(min, max);
    ImVector<ImVec2> poly = rounded_outline(painter, min, max, radius);
    if (clip_right < max.x) {
        clip(poly, 0, clip_right, true);
    }
    // The gradient spans the full height whatever was cut off. A `clip_right` left of the
    // rectangle leaves no points, and nothing is drawn.
    gradient_polygon(painter, poly, min.y, max.y, top, bottom);
}

void gloss(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius) {
    snap_to_pixels(min, max);
    constexpr float inset = 1.5f;
    const float cy = (min.y + max.y) * 0.5f;
    const ImVec2 inner_min(min.x + inset, min.y + inset);
    const ImVec2 inner_max(max.x - inset, max.y - inset);
    ImVector<ImVec2> poly =
        rounded_outline(painter, inner_min, inner_max, std::max(radius - inset, 0.0f));
    // The cut sits 1.5 above the middle: for y from 0 to 30 the gloss runs from 1.5 to 13.5.
    clip(poly, 1, cy - inset, true);
    gradient_polygon(painter, poly, inner_min.y, cy - inset, packed(Colour::GlossTop),
                     packed(Colour::Transparent));
}

void snap_to_pixels(ImVec2& min, ImVec2& max) {
    const float s = pixel_scale();
    // At scale 1.5, x = 10.3 is 15.45 physical pixels, rounds to 15 and returns as 10.
    min = ImVec2(std::round(min.x * s) / s, std::round(min.y * s) / s);
    max = ImVec2(std::round(max.x * s) / s, std::round(max.y * s) / s);
}

void fill_rounded(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius, std::uint32_t col) {
    snap_to_pixels(min, max);
    painter.AddRectFilled(min, max, col, radius);
}

void outline_inside(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius, std::uint32_t col,
                    float width) {
    snap_to_pixels(min, max);
    const float s = pixel_scale();
    // Whole physical pixels, at least one: width 1 at scale 1.5 rounds to 2, which is 1.33 logical
    // pixels.
    const float w = std::max(std::round(width * s), 1.0f) / s;
    // The stroke is centred on its path: run the path half the stroke inside, so the stroke's
    // outer edge is the rectangle's and its corners follow the fill's radius.
    const float h = w * 0.5f;
    painter.PathRect(ImVec2(min.x + h, min.y + h), ImVec2(max.x - h, max.y - h),
                     std::max(radius - h, 0.0f), ImDrawFlags_RoundCornersAll);
    painter.PathStroke(col, ImDrawFlags_Closed, w);
}

void sharpen_edges(ImDrawList& painter) {
    painter._FringeScale = 1.0f / pixel_scale();
    painter.Flags &= ~ImDrawListFlags_AntiAliasedLinesUseTex;
}

void centred_text(ImDrawList& painter, const FontSet& fonts, TextStyle style, ImVec2 centre,
                  std::string_view text, std::uint32_t colour) {
    const TextStyleSpec& spec = text_style(style);
    ImFont* font = fonts.font(style);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // No width limit and no wrapping, so the extent is that of the text on one line.
    const ImVec2 extent = font->CalcTextSizeA(spec.size, FLT_MAX, 0.0f, begin, end);
    const ImVec2 pos(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f);
    painter.AddText(font, spec.size, pos, colour, begin, end);
}

void centred_text(ImDrawList& painter, const FontSet& fonts, TextStyle style, ImVec2 centre,
                  std::string_view text) {
    centred_text(painter, fonts, style, centre, text, packed(text_style(style).colour));
}

void label(const FontSet& fonts, TextStyle style, std::string_view text) {
    const TextStyleSpec& spec = text_style(style);
    ImGui::PushFont(fonts.font(style));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(packed(spec.colour)));
    // Zero wraps at the work area's right edge, which CardFrame pulls in while a card is open.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void vertical_space(float pixels) {
    // The cursor already sits one item spacing below the last item.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pixels);
}

void widen_to_available() {
    ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, 0.0f));
}

CardFrame::CardFrame() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    outer_min_ = ImGui::GetCursorScreenPos();
    outer_width_ = ImGui::GetContentRegionAvail().x;
    constexpr float inset = CARD_MARGIN + CARD_OUTLINE;
    // Narrow the content region on the right as Indent() narrows it on the left.
    saved_content_max_x_ = window->ContentRegionRect.Max.x;
    saved_work_max_x_ = window->WorkRect.Max.x;
    window->ContentRegionRect.Max.x = outer_min_.x + outer_width_ - inset;
    window->WorkRect.Max.x = window->ContentRegionRect.Max.x;
    // Content goes to channel 1 and channel 0 stays free for the background, whose height is
    // unknown until the content ends. ImGui does not support nested splits, so a card must not be
    // opened inside another in the same window.
    window->DrawList->ChannelsSplit(2);
    window->DrawList->ChannelsSetCurrent(1);
    ImGui::Indent(inset);
    ImGui::SetCursorScreenPos(ImVec2(outer_min_.x + inset, outer_min_.y + inset));
    ImGui::BeginGroup();
}

CardFrame::~CardFrame() {
    constexpr float inset = CARD_MARGIN + CARD_OUTLINE;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Makes the whole content the last item; its rectangle must be read before anything else is
    // submitted.
    ImGui::EndGroup();
    const float content_bottom = ImGui::GetItemRectMax().y;
    ItemProbe::record("card", "content", ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::Unindent(inset);
    window->ContentRegionRect.Max.x = saved_content_max_x_;
    window->WorkRect.Max.x = saved_work_max_x_;

    const ImVec2 outer_max(outer_min_.x + outer_width_, content_bottom + inset);
    ItemProbe::record("card", "outer", outer_min_, outer_max);
    ImDrawList& painter = *window->DrawList;
    // Channel 0 is merged ahead of channel 1, so the card lies beneath its content; the fill goes
    // in before the outline to keep the outline visible.
    painter.ChannelsSetCurrent(0);
    fill_rounded(painter, outer_min_, outer_max, CARD_RADIUS, packed(Colour::CardFill));
    outline_inside(painter, outer_min_, outer_max, CARD_RADIUS, packed(Colour::Outline));
    painter.ChannelsMerge();

    ImGui::SetCursorScreenPos(outer_min_);
    ImGui::Dummy(ImVec2(outer_max.x - outer_min_.x, outer_max.y - outer_min_.y));
}

// `x_` starts from `origin_`, which must stay declared before it.
Row::Row(float height) : origin_(ImGui::GetCursorScreenPos()), height_(height), x_(origin_.x) {}

void Row::next(float height) {
    // The right edge comes from ImGui's last item, so each `next` must be followed by its item;
    // before the first, the last item lies outside the row.
    if (!first_) {
        x_ = std::max(x_, ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x);
    }
    first_ = false;
    ImGui::SetCursorScreenPos(ImVec2(x_, origin_.y + (height_ - height) * 0.5f));
}

float Row::text_height(const FontSet& fonts, TextStyle style) {
    (void)fonts;
    return text_style(style).size;
}

void Row::text(const FontSet& fonts, TextStyle style, std::string_view text) {
    next(text_height(fonts, style));
    const TextStyleSpec& spec = text_style(style);
    ImGui::PushFont(fonts.font(style));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(packed(spec.colour)));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void Row::space(float pixels) {
    if (!first_) {
        // With the last item ending at 50 and a spacing of 8, space(10) moves `x_` to 68.
        x_ = std::max(x_, ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x);
        x_ += pixels;
        first_ = true; // the spacing after the last item is already counted
    } else {
        x_ += pixels;
    }
}

Row::~Row() {
    float right = x_;
    if (!first_) {
        right = std::max(right, ImGui::GetItemRectMax().x);
    }
    ImGui::SetCursorScreenPos(origin_);
    ImGui::Dummy(ImVec2(right - origin_.x, height_));
}

} // namespace hummerlin::editor
