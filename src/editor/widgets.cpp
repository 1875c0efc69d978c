/*
 * Builds the chip and the slider row on invisible ImGui buttons: the button senses the pointer,
 * KeyboardFocus adds key input, and the visible shape is painted over the button's rectangle.
 * Questions to ImGui about an item concern the latest one, so they come straight after the button.
 * A chip only reports its activation to the caller, while a slider sends its edits itself. Whether
 * a slider was being dragged in the previous frame is remembered in ImGui's storage.
 */
#include "editor/widgets.hpp"

#include "editor/item_probe.hpp"
#include "editor/keyboard_focus.hpp"
#include "editor/painting.hpp"

#include "lib/param_values.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace hummerlin::editor {
namespace {

// ImGui keeps the farthest squared distance from the press, so a pointer that strayed and came
// back still counts as dragged. The threshold is squared to match: 6 pixels compare as 36.
bool dragged_past_threshold() {
    const ImGuiIO& io = ImGui::GetIO();
    return io.MouseDragMaxDistanceSqr[0] >= io.MouseDragThreshold * io.MouseDragThreshold;
}

bool invisible_item(std::string_view id, ImVec2 size) {
    // The text scopes the fixed "##item" label, so two controls with equal text in one id scope
    // would share an id.
    ImGui::PushID(id.data(), id.data() + id.size());
    const bool released = ImGui::InvisibleButton("##item", size);
    ImGui::PopID();
    return released;
}

FocusInput keyboard(FocusKind kind) {
    KeyboardFocus* focus = KeyboardFocus::current();
    return focus != nullptr ? focus->item(ImGui::GetItemID(), kind, ImGui::IsItemActivated())
                            : FocusInput{};
}

// A 2-pixel ACCENT ring just outside a control, clear of its own outline.
void focus_ring(ImDrawList& painter, ImVec2 min, ImVec2 max, float radius, float gap) {
    constexpr float width = 2.0f;
    // A chip passes gap 1: the rectangle grows by 3, the radius from 12 to 15, and the ring covers
    // 1 to 3 pixels outside the edge. A gap of -1 lets it straddle the edge instead.
    const float grow = gap + width;
    outline_inside(painter, ImVec2(min.x - grow, min.y - grow), ImVec2(max.x + grow, max.y + grow),
                   radius + grow, packed(Colour::Accent), width);
}

} // namespace

bool chip_button(const FontSet& fonts, std::string_view text, bool selected, float width) {
    const bool released = invisible_item(text, ImVec2(width, CHIP_HEIGHT));
    const bool hovered = ImGui::IsItemHovered();
    const FocusInput key = keyboard(FocusKind::Chip);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ItemProbe::record("chip", text, min, max);
    ImDrawList& painter = *ImGui::GetWindowDrawList();

    const Colour fill =
        selected ? Colour::ChipSelected : (hovered ? Colour::FieldHover : Colour::Field);
    fill_rounded(painter, min, max, CHIP_RADIUS, packed(fill));
    gloss(painter, min, max, CHIP_RADIUS);
    outline_inside(painter, min, max, CHIP_RADIUS,
                   packed(selected ? Colour::Accent : Colour::Outline));
    centred_text(painter, fonts, selected ? TextStyle::ChipSelected : TextStyle::Chip,
                 ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), text);
    if (key.show_focus) {
        focus_ring(painter, min, max, CHIP_RADIUS, 1.0f);
    }
    // A release after a drag is no click, even over the chip. Key activation skips that test,
    // which concerns the mouse alone.
    return (released && !dragged_past_threshold()) || key.activated;
}

void step(const lib::Parameter& parameter, lib::ParamIndex param, int steps,
          lib::ParameterGestures& gestures) {
    const lib::ParamSpec& spec = parameter.spec();
    // Negative steps move down. In a range of 0 to 10 with step 0.5, one step up from 9.8 gives
    // 10.3, limited to 10.
    const double plain = std::clamp(parameter.base_plain() + steps * static_cast<double>(spec.step),
                                    static_cast<double>(spec.min), static_cast<double>(spec.max));
    const float normalized = lib::normalize(spec, plain);
    if (normalized == parameter.base_normalized()) {
        return; // already at that end of the range
    }
    gestures.begin_edit(param);
    gestures.set_normalized(param, normalized);
    gestures.end_edit(param);
}

float slider_width(float available) noexcept {
    // Keeps 58 + 8 pixels for the value cell and its spacing: 300 available gives 234. At 100 the
    // minimum of 60 wins, and the row runs wider than the space.
    return std::max(available - (SLIDER_VALUE_WIDTH + 8.0f), SLIDER_MIN_WIDTH);
}

float slider_value_at(float pointer_x, float track_min_x, float width) noexcept {
    // On a track from x = 100 of width 200 the knob travels 182 pixels, so pointer x = 200 gives
    // (200 - 100 - 9) / 182 = 0.5.
    const float t = (pointer_x - track_min_x - KNOB_INSET) / (width - 2.0f * KNOB_INSET);
    // Written as a negation so that a NaN also ends up as 0.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    return t < 1.0f ? t : 1.0f;
}

void param_slider_row(const FontSet& fonts, std::string_view name, lib::ParamIndex param,
                      const lib::ParameterSet& params, lib::ParameterGestures& gestures) {
    const lib::Parameter& parameter = params[param];
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    Row row(SLIDER_HEIGHT);

    // 1. Name cell.
    row.next(SLIDER_HEIGHT);
    ImGui::Dummy(ImVec2(SLIDER_NAME_WIDTH, SLIDER_HEIGHT));
    const ImVec2 name_min = ImGui::GetItemRectMin();
    centred_text(painter, fonts, TextStyle::SliderName,
                 ImVec2(name_min.x + SLIDER_NAME_WIDTH * 0.5f, name_min.y + SLIDER_HEIGHT * 0.5f),
                 name);

    // 2-3. Slider rectangle, sensing click and drag.
    const float right = ImGui::GetWindowContentRegionMax().x + ImGui::GetWindowPos().x;
    const float w = slider_width(right - (name_min.x + SLIDER_NAME_WIDTH + spacing));
    row.next(SLIDER_HEIGHT);
    const bool released = invisible_item(name, ImVec2(w, SLIDER_HEIGHT));
    const ImGuiID id = ImGui::GetItemID();
    const FocusInput key = keyboard(FocusKind::Slider);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float cy = (min.y + max.y) * 0.5f;
    ItemProbe::record("slider", name, min, max);

    // 4. Track.
    ItemProbe::record("track", name, ImVec2(min.x, cy - 4.0f), ImVec2(max.x, cy + 4.0f));
    fill_rounded(painter, ImVec2(min.x, cy - 4.0f), ImVec2(max.x, cy + 4.0f), 4.0f,
                 packed(Colour::Field));
    outline_inside(painter, ImVec2(min.x, cy - 4.0f), ImVec2(max.x, cy + 4.0f), 4.0f,
                   packed(Colour::Outline));

    if (key.show_focus) {
        focus_ring(painter, min, max, SLIDER_HEIGHT * 0.5f, -1.0f);
    }

    // 5. Knob at the value without host modulation.
    const float v = std::clamp(parameter.base_normalized(), 0.0f, 1.0f);
    // The inverse of slider_value_at, so the knob lands under the pointer that set it. The inset
    // of 9 exceeds the largest circle's radius of 8.5, which keeps the knob inside at both ends.
    const ImVec2 knob(min.x + KNOB_INSET + v * (w - 2.0f * KNOB_INSET), cy);
    painter.AddCircleFilled(knob, 8.5f, packed(Colour::AccentDeep));
    painter.AddCircleFilled(knob, 7.5f, packed(Colour::Accent));
    painter.AddCircleFilled(ImVec2(knob.x, knob.y - 2.5f), 4.5f, packed(Colour::KnobShine));

    // 6. Input. ImGui reports press and release; whether this item is being dragged (held and
    // moved past the drag threshold) is kept in ImGui's per-window storage under the item's id.
    const ImGuiIO& io = ImGui::GetIO();
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const bool was_dragging = storage.GetBool(id, false);
    const bool dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    // An unknown pointer position is a huge negative number that would map to 0, so without this
    // check the slider would jump to its minimum.
    const bool pointer_known = ImGui::IsMousePosValid(&io.MousePos);
    const float t = slider_value_at(io.MousePos.x, min.x, w);
    storage.SetBool(id, dragging);
    if (dragging && !was_dragging) {
        gestures.begin_edit(param);
    }
    if (dragging && pointer_known) {
        gestures.set_normalized(param, t);
    }
    // Not tied to a known pointer, so the edit opened at the drag's start is closed even when the
    // pointer is lost.
    if (was_dragging && !dragging) {
        gestures.end_edit(param);
    }
    if (released && !was_dragging && !dragged_past_threshold() && pointer_known) {
        gestures.begin_edit(param);
        gestures.set_normalized(param, t);
        gestures.end_edit(param);
    }
    // Steps are ignored during a drag and in the frame that ends it, so a key cannot open a second
    // edit inside the first.
    if (key.steps != 0 && !dragging && !was_dragging) {
        step(parameter, param, key.steps, gestures);
    }

    // 7. Value cell.
    row.next(SLIDER_HEIGHT);
    ImGui::Dummy(ImVec2(SLIDER_VALUE_WIDTH, SLIDER_HEIGHT));
    const ImVec2 value_min = ImGui::GetItemRectMin();
    // Shows plain(), whereas the knob stands at the base value, so the two can differ.
    const std::string value = lib::format_plain(parameter.spec(), parameter.plain(), true);
    centred_text(
        painter, fonts, TextStyle::SliderValue,
        ImVec2(value_min.x + SLIDER_VALUE_WIDTH * 0.5f, value_min.y + SLIDER_HEIGHT * 0.5f), value);
}

} // namespace hummerlin::editor
