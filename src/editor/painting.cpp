#include "editor/painting.hpp"

#include "editor/item_probe.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace hummerlin::editor {

void gradient_rect(ImDrawList& painter, ImVec2 min, ImVec2 max, std::uint32_t top,
                   std::uint32_t bottom) {
    const ImVec2 uv = painter._Data->TexUvWhitePixel;
    painter.PrimReserve(6, 4);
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

void gloss(ImDrawList& painter, ImVec2 min, ImVec2 max) {
    const float cy = (min.y + max.y) * 0.5f;
    gradient_rect(painter, ImVec2(min.x + 1.5f, min.y + 1.5f), ImVec2(max.x - 1.5f, cy - 1.5f),
                  packed(Colour::GlossTop), packed(Colour::Transparent));
}

void outline_inside(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius, std::uint32_t col) {
    // A 1-pixel stroke is centred on its path, so the path runs half a pixel inside.
    painter.AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), col,
                    std::max(radius - 0.5f, 0.0f), ImDrawFlags_RoundCornersAll, 1.0f);
}

void centred_text(ImDrawList& painter, const FontSet& fonts, TextStyle style, ImVec2 centre,
                  std::string_view text) {
    const TextStyleSpec& spec = text_style(style);
    ImFont* font = fonts.font(style);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const ImVec2 extent = font->CalcTextSizeA(spec.size, FLT_MAX, 0.0f, begin, end);
    const ImVec2 pos(centre.x - extent.x * 0.5f, centre.y - extent.y * 0.5f);
    painter.AddText(font, spec.size, pos, packed(spec.colour), begin, end);
}

void label(const FontSet& fonts, TextStyle style, std::string_view text) {
    const TextStyleSpec& spec = text_style(style);
    ImGui::PushFont(fonts.font(style));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(packed(spec.colour)));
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
    window->DrawList->ChannelsSplit(2);
    window->DrawList->ChannelsSetCurrent(1);
    ImGui::Indent(inset);
    ImGui::SetCursorScreenPos(ImVec2(outer_min_.x + inset, outer_min_.y + inset));
    ImGui::BeginGroup();
}

CardFrame::~CardFrame() {
    constexpr float inset = CARD_MARGIN + CARD_OUTLINE;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::EndGroup();
    const float content_bottom = ImGui::GetItemRectMax().y;
    ItemProbe::record("card", "content", ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::Unindent(inset);
    window->ContentRegionRect.Max.x = saved_content_max_x_;
    window->WorkRect.Max.x = saved_work_max_x_;

    const ImVec2 outer_max(outer_min_.x + outer_width_, content_bottom + inset);
    ItemProbe::record("card", "outer", outer_min_, outer_max);
    ImDrawList& painter = *window->DrawList;
    painter.ChannelsSetCurrent(0);
    painter.AddRectFilled(outer_min_, outer_max, packed(Colour::CardFill), CARD_RADIUS);
    outline_inside(painter, outer_min_, outer_max, CARD_RADIUS, packed(Colour::Outline));
    painter.ChannelsMerge();

    ImGui::SetCursorScreenPos(outer_min_);
    ImGui::Dummy(ImVec2(outer_max.x - outer_min_.x, outer_max.y - outer_min_.y));
}

Row::Row(float height) : origin_(ImGui::GetCursorScreenPos()), height_(height), x_(origin_.x) {}

void Row::next(float height) {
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
