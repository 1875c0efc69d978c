#include "editor/panel.hpp"

#include "editor/fish_logo.hpp"
#include "editor/item_probe.hpp"
#include "editor/listening_text.hpp"
#include "editor/painting.hpp"
#include "editor/widgets.hpp"

#include "lib/param_values.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace hummerlin::editor {
namespace {

using lib::ParamIndex;

constexpr float LOGO_SCALE = 0.95f;
constexpr float METER_RADIUS = 10.0f;
constexpr float PITCH_RADIUS = 12.0f;

struct SliderRowSpec {
    const char* name;
    ParamIndex param;
};

// Confidence sits above the new-note distance here, unlike the parameter list.
constexpr std::array<SliderRowSpec, 5> DETECTION_ROWS = {{
    {"Gate", ParamIndex::Gate},
    {"Pitch confidence", ParamIndex::Conf},
    {"New-note distance", ParamIndex::Split},
    {"Note settle", ParamIndex::Settle},
    {"Release", ParamIndex::Rel},
}};

void send(lib::ParameterGestures& gestures, ParamIndex param, float normalized) {
    gestures.begin_edit(param);
    gestures.set_normalized(param, normalized);
    gestures.end_edit(param);
}

void draw_background(ImDrawList& painter) {
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 min(pos.x - 8.0f, pos.y - 8.0f);
    const ImVec2 max(pos.x + size.x + 8.0f, pos.y + size.y + 8.0f);
    const float ys = min.y + 0.45f * (max.y - min.y);
    gradient_rect(painter, min, ImVec2(max.x, ys), BACKGROUND_TOP, BACKGROUND_SPLIT);
    gradient_rect(painter, ImVec2(min.x, ys), max, BACKGROUND_SPLIT, BACKGROUND_BOTTOM);
}

} // namespace

const char* octave_label(int k) noexcept {
    static constexpr std::array<const char*, 5> LABELS = {"-2", "-1", "0", "+1", "+2"};
    return LABELS[static_cast<std::size_t>(std::clamp(k, -2, 2) + 2)];
}

void draw_header(const FontSet& fonts) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    Row row(std::max(30.0f, Row::text_height(fonts, TextStyle::ProductName)));

    row.next(30.0f);
    ImGui::Dummy(ImVec2(48.0f, 30.0f));
    fish_logo(painter, ImGui::GetItemRectMin(), LOGO_SCALE);

    row.text(fonts, TextStyle::ProductName, PRODUCT_NAME);

    row.next(20.0f);
    ImGui::Dummy(ImVec2(44.0f, 20.0f));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ItemProbe::record("badge", "VST", min, max);
    fill_rounded(painter, min, max, 10.0f, packed(Colour::Field));
    gloss(painter, min, max, 10.0f);
    outline_inside(painter, min, max, 10.0f, packed(Colour::Outline));
    centred_text(painter, fonts, TextStyle::Badge,
                 ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), "VST");
}

void draw_listening_card(const FontSet& fonts, const lib::MeterSnapshot& snapshot) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    widen_to_available();
    const float w = ImGui::GetContentRegionAvail().x;
    label(fonts, TextStyle::Title, "LISTENING");

    // Level meter.
    ImGui::Dummy(ImVec2(w, 20.0f));
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    ItemProbe::record("meter", "level", min, max);
    rounded_gradient(painter, min, max, METER_RADIUS, packed_rgb(201, 223, 239),
                     packed_rgb(238, 248, 255));
    float bar_end = min.x;
    if (const auto h = meter_fill(snapshot.level_db); h && *h > 0.0f) {
        bar_end = min.x + *h * (max.x - min.x);
        rounded_gradient(painter, min, max, METER_RADIUS, packed_rgb(44, 134, 90),
                         packed_rgb(0, 66, 39), bar_end);
    }
    gloss(painter, min, max, METER_RADIUS);
    outline_inside(painter, min, max, METER_RADIUS, packed(Colour::Outline));
    // Drawn twice, each copy clipped to what lies under it, so every glyph keeps its contrast
    // where the caption straddles the end of the bar.
    const std::string caption = level_caption(snapshot.level_db);
    const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    painter.PushClipRect(min, ImVec2(bar_end, max.y), true);
    centred_text(painter, fonts, TextStyle::MeterCaption, centre, caption,
                 packed(Colour::InkOnBar));
    painter.PopClipRect();
    painter.PushClipRect(ImVec2(bar_end, min.y), max, true);
    centred_text(painter, fonts, TextStyle::MeterCaption, centre, caption);
    painter.PopClipRect();

    // Pitch readout.
    ImGui::Dummy(ImVec2(w, 46.0f));
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
    ItemProbe::record("meter", "pitch", min, max);
    rounded_gradient(painter, min, max, PITCH_RADIUS, packed_rgb(207, 238, 253),
                     packed_rgb(233, 251, 255));
    outline_inside(painter, min, max, PITCH_RADIUS, packed(Colour::Outline));
    centred_text(painter, fonts, TextStyle::PitchReadout,
                 ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f),
                 pitch_text(snapshot.pitch));

    label(fonts, TextStyle::OutLabel, out_text(snapshot.note));
}

void draw_mode_octave_row(const FontSet& fonts, const lib::ParameterSet& params,
                          lib::ParameterGestures& gestures) {
    const bool bass = params[ParamIndex::Bass].value_b();
    const int octave = params[ParamIndex::Octave].value_i();
    Row row(CHIP_HEIGHT);

    row.next(CHIP_HEIGHT);
    const bool melody_clicked = chip_button(fonts, "Melody", !bass, 74.0f);
    if (melody_clicked && bass) {
        send(gestures, ParamIndex::Bass, 0.0f);
    }
    row.next(CHIP_HEIGHT);
    const bool bass_clicked = chip_button(fonts, "Bass", bass, 60.0f);
    if (bass_clicked && !bass && !melody_clicked) {
        send(gestures, ParamIndex::Bass, 1.0f);
    }

    row.space(10.0f);
    row.text(fonts, TextStyle::Octave, "OCTAVE");

    const lib::ParamSpec& spec = lib::spec_of(ParamIndex::Octave);
    for (int k = -2; k <= 2; ++k) {
        row.next(CHIP_HEIGHT);
        if (chip_button(fonts, octave_label(k), octave == k, 34.0f) && k != octave) {
            send(gestures, ParamIndex::Octave, lib::normalize(spec, k));
        }
    }
}

void draw_toggle_row(const FontSet& fonts, const lib::ParameterSet& params,
                     lib::ParameterGestures& gestures) {
    Row row(CHIP_HEIGHT);
    const bool bend = params[ParamIndex::Bend].value_b();
    row.next(CHIP_HEIGHT);
    if (chip_button(fonts, "Pitch bend", bend, 92.0f)) {
        send(gestures, ParamIndex::Bend, bend ? 0.0f : 1.0f);
    }
    const bool thru = params[ParamIndex::Thru].value_b();
    row.next(CHIP_HEIGHT);
    if (chip_button(fonts, "Pass audio through", thru, 140.0f)) {
        send(gestures, ParamIndex::Thru, thru ? 0.0f : 1.0f);
    }
}

void draw_controls_card(const FontSet& fonts, const lib::ParameterSet& params,
                        lib::ParameterGestures& gestures) {
    widen_to_available();
    label(fonts, TextStyle::Title, "DETECTION");
    for (const SliderRowSpec& row : DETECTION_ROWS) {
        param_slider_row(fonts, row.name, row.param, params, gestures);
    }
    label(fonts, TextStyle::Hint, STRAY_NOTES_HINT);
    vertical_space(2.0f);
    draw_mode_octave_row(fonts, params, gestures);
    draw_toggle_row(fonts, params, gestures);
    label(fonts, TextStyle::Hint, BEND_RANGE_HINT);
}

void draw_panel(const FontSet& fonts, const lib::ParameterSet& params, const lib::MeterState& meter,
                lib::ParameterGestures& gestures) {
    draw_background(*ImGui::GetWindowDrawList());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
    draw_header(fonts);
    label(fonts, TextStyle::Subtitle, SUBTITLE);
    vertical_space(2.0f);
    const lib::MeterSnapshot snapshot = meter.snapshot();
    card_frame([&] { draw_listening_card(fonts, snapshot); });
    card_frame([&] { draw_controls_card(fonts, params, gestures); });
    vertical_space(2.0f);
    label(fonts, TextStyle::Footer, FOOTER);
    ImGui::PopStyleVar();
}

} // namespace hummerlin::editor
