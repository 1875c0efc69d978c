/*
 * Draws the whole editor panel anew each frame into the current ImGui window, from the parameter
 * set, the meter and a set of texts. draw_panel runs first and calls the header, the listening
 * card and the controls card in the order they appear on screen. Parameters are only read here: a
 * click on a chip leaves as a begin/set/end gesture through send, while sliders are handed the
 * gestures object and do their own sending. Layout and painting are interleaved, as an ImGui item
 * first reserves a rectangle and the palette colours are then painted over it, so statement order
 * decides both position and layering.
 */
#include "editor/panel.hpp"

#include "editor/fish_logo.hpp"
#include "editor/item_probe.hpp"
#include "editor/listening_text.hpp"
#include "editor/painting.hpp"
#include "editor/widgets.hpp"

#include "hummerlin_version.hpp"
#include "lib/param_values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace hummerlin::editor {
namespace {

using lib::ParamIndex;

constexpr float LOGO_SCALE = 0.95f;
// Half the level meter's height of 20, so its ends are full semicircles; the two change together.
constexpr float METER_RADIUS = 10.0f;
constexpr float PITCH_RADIUS = 12.0f;

// The sliders, each named as hosts name its parameter. Confidence sits above the new-note
// distance here, unlike the parameter list.
constexpr std::array<ParamIndex, 5> DETECTION_ROWS = {
    ParamIndex::Gate, ParamIndex::Conf, ParamIndex::Split, ParamIndex::Settle, ParamIndex::Rel,
};

// Taken from the parameter table at compile time, since these bounds size the label array and
// drive the chip loop: a wider range adds labels and chips by itself.
constexpr int OCTAVE_MIN = static_cast<int>(lib::spec_of(ParamIndex::Octave).min);
constexpr int OCTAVE_MAX = static_cast<int>(lib::spec_of(ParamIndex::Octave).max);

/// The name of a parameter as the editor shows it: the parameter table's.
const char* name_of(ParamIndex p) noexcept {
    return lib::spec_of(p).name.data(); // the table's names are literals, so terminated
}

// Sends one complete edit for a click. `normalized` is on the host's 0 to 1 scale, not in the
// parameter's own units, and every begin_edit needs its end_edit.
void send(lib::ParameterGestures& gestures, ParamIndex param, float normalized) {
    gestures.begin_edit(param);
    gestures.set_normalized(param, normalized);
    gestures.end_edit(param);
}

// Paints 8 pixels past the window on each side. For a window at y = 0 and 484 high, the area runs
// from -8 to 492 and the gradients meet at -8 + 0.45 * 500 = 217. Both use BackgroundSplit there,
// so no seam shows.
void draw_background(ImDrawList& painter) {
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 min(pos.x - 8.0f, pos.y - 8.0f);
    const ImVec2 max(pos.x + size.x + 8.0f, pos.y + size.y + 8.0f);
    const float ys = min.y + 0.45f * (max.y - min.y);
    gradient_rect(painter, min, ImVec2(max.x, ys), packed(Colour::BackgroundTop),
                  packed(Colour::BackgroundSplit));
    gradient_rect(painter, ImVec2(min.x, ys), max, packed(Colour::BackgroundSplit),
                  packed(Colour::BackgroundBottom));
}

} // namespace

// The returned pointer refers to a static table built on the first call, so it stays valid and
// must not be freed. With a range of -2 to 2, k = 1 reads index 3, "+1", and k = 5 is clamped to 2
// and reads index 4, "+2".
const char* octave_label(int k) noexcept {
    // One label per octave of the parameter's range, with a sign on the shifts up.
    using Label = std::array<char, 8>;
    static const std::array<Label, OCTAVE_MAX - OCTAVE_MIN + 1> labels = [] {
        std::array<Label, OCTAVE_MAX - OCTAVE_MIN + 1> out{};
        for (int i = OCTAVE_MIN; i <= OCTAVE_MAX; ++i) {
            Label& l = out[static_cast<std::size_t>(i - OCTAVE_MIN)];
            char* at = l.data();
            // to_chars writes a minus sign but never a plus, and zero carries no sign.
            if (i > 0) {
                *at++ = '+';
            }
            std::to_chars(at, l.data() + l.size() - 1, i); // the rest stays zero: terminated
        }
        return out;
    }();
    return labels[static_cast<std::size_t>(std::clamp(k, OCTAVE_MIN, OCTAVE_MAX) - OCTAVE_MIN)]
        .data();
}

void draw_header(const FontSet& fonts, const char* badge) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    Row row(std::max(30.0f, Row::text_height(fonts, TextStyle::ProductName)));

    row.next(30.0f);
    // The dummy item only reserves space; GetItemRectMin reports the last item, so no other item
    // may come between the two calls.
    ImGui::Dummy(ImVec2(48.0f, 30.0f));
    fish_logo(painter, ImGui::GetItemRectMin(), LOGO_SCALE);

    row.text(fonts, TextStyle::ProductName, PRODUCT_NAME.data());

    row.next(20.0f);
    ImGui::Dummy(ImVec2(44.0f, 20.0f));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ItemProbe::record("badge", badge, min, max);
    // Fill, gloss, outline, text: each layer covers the one before, so the order matters.
    fill_rounded(painter, min, max, 10.0f, packed(Colour::Field));
    gloss(painter, min, max, 10.0f);
    outline_inside(painter, min, max, 10.0f, packed(Colour::Outline));
    centred_text(painter, fonts, TextStyle::Badge,
                 ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), badge);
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
    rounded_gradient(painter, min, max, METER_RADIUS, packed(Colour::MeterTop),
                     packed(Colour::MeterBottom));
    // Stays at the left edge when there is no level or it is zero: the first caption copy is then
    // clipped to nothing and the second shows whole. With a box from x = 10 to 210 and a fill of
    // 0.25, the bar ends at 60.
    float bar_end = min.x;
    if (const auto h = meter_fill(snapshot.level_db); h && *h > 0.0f) {
        bar_end = min.x + *h * (max.x - min.x);
        rounded_gradient(painter, min, max, METER_RADIUS, packed(Colour::LevelTop),
                         packed(Colour::LevelBottom), bar_end);
    }
    gloss(painter, min, max, METER_RADIUS);
    outline_inside(painter, min, max, METER_RADIUS, packed(Colour::Outline));
    // Drawn twice, each copy clipped to what lies under it, so every glyph keeps its contrast
    // where the caption straddles the end of the bar.
    const std::string caption = level_caption(snapshot.level_db);
    const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    // `true` intersects with the clip rectangle already in force, so the caption cannot escape it.
    // The two clips meet at bar_end, and each push needs its pop.
    painter.PushClipRect(min, ImVec2(bar_end, max.y), true);
    centred_text(painter, fonts, TextStyle::MeterCaption, centre, caption,
                 packed(Colour::InkOnBar));
    painter.PopClipRect();
    painter.PushClipRect(ImVec2(bar_end, min.y), max, true);
    centred_text(painter, fonts, TextStyle::MeterCaption, centre, caption);
    painter.PopClipRect();

    // Pitch readout.
    ImGui::Dummy(ImVec2(w, 46.0f));
    // The same two variables now hold the pitch box; anything painted for the level meter has to
    // come before this.
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
    ItemProbe::record("meter", "pitch", min, max);
    rounded_gradient(painter, min, max, PITCH_RADIUS, packed(Colour::PitchTop),
                     packed(Colour::PitchBottom));
    outline_inside(painter, min, max, PITCH_RADIUS, packed(Colour::Outline));
    centred_text(painter, fonts, TextStyle::PitchReadout,
                 ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f),
                 pitch_text(snapshot.pitch));

    label(fonts, TextStyle::OutLabel, out_text(snapshot.note));
}

void draw_mode_octave_row(const FontSet& fonts, const lib::ParameterSet& params,
                          lib::ParameterGestures& gestures) {
    // Both values are read once, so every chip in this row is drawn from the same state even if an
    // earlier chip has just sent an edit.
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
    // If both chips report a click in one frame while Melody is selected, Melody wins and nothing
    // is sent.
    if (bass_clicked && !bass && !melody_clicked) {
        send(gestures, ParamIndex::Bass, 1.0f);
    }

    row.space(10.0f);
    row.text(fonts, TextStyle::Octave, "OCTAVE");

    const lib::ParamSpec& spec = lib::spec_of(ParamIndex::Octave);
    for (int k = OCTAVE_MIN; k <= OCTAVE_MAX; ++k) {
        row.next(CHIP_HEIGHT);
        // chip_button stands first because it also draws the chip: with the comparison in front,
        // short-circuiting would leave out the selected octave.
        if (chip_button(fonts, octave_label(k), octave == k, 34.0f) && k != octave) {
            send(gestures, ParamIndex::Octave, lib::normalize(spec, k));
        }
    }
}

void draw_toggle_row(const FontSet& fonts, const lib::ParameterSet& params,
                     lib::ParameterGestures& gestures) {
    struct Toggle {
        ParamIndex param;
        float width;
    };
    // Widths are fixed per chip while the text comes from the parameter table, so a longer name
    // there needs a wider chip here.
    constexpr Toggle TOGGLES[] = {
        {ParamIndex::Bend, 92.0f}, {ParamIndex::Thru, 140.0f}, {ParamIndex::Fast, 112.0f}};
    Row row(CHIP_HEIGHT);
    for (const Toggle& t : TOGGLES) {
        const bool on = params[t.param].value_b();
        row.next(CHIP_HEIGHT);
        if (chip_button(fonts, name_of(t.param), on, t.width)) {
            // Sends the opposite of the value the chip was drawn with.
            send(gestures, t.param, on ? 0.0f : 1.0f);
        }
    }
}

void draw_controls_card(const FontSet& fonts, const lib::ParameterSet& params,
                        lib::ParameterGestures& gestures) {
    widen_to_available();
    label(fonts, TextStyle::Title, "DETECTION");
    for (const ParamIndex param : DETECTION_ROWS) {
        param_slider_row(fonts, name_of(param), param, params, gestures);
    }
    label(fonts, TextStyle::Hint, STRAY_NOTES_HINT);
    vertical_space(2.0f);
    draw_mode_octave_row(fonts, params, gestures);
    draw_toggle_row(fonts, params, gestures);
    label(fonts, TextStyle::Hint, BEND_RANGE_HINT);
}

void draw_panel(const FontSet& fonts, const lib::ParameterSet& params, const lib::MeterState& meter,
                lib::ParameterGestures& gestures, const PanelTexts& texts) {
    draw_background(*ImGui::GetWindowDrawList());
    // Applies to everything from the header to the footer; the matching PopStyleVar must run on
    // every path out, or the spacing leaks into later drawing.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
    draw_header(fonts, texts.badge);
    label(fonts, TextStyle::Subtitle, texts.subtitle);
    vertical_space(2.0f);
    // Taken once per frame, so the bar, its caption, the pitch and the note all come from the same
    // snapshot.
    const lib::MeterSnapshot snapshot = meter.snapshot();
    // The lambdas capture by reference and so are valid only during this call.
    card_frame([&] { draw_listening_card(fonts, snapshot); });
    card_frame([&] { draw_controls_card(fonts, params, gestures); });
    vertical_space(2.0f);
    label(fonts, TextStyle::Footer, texts.footer);
    ImGui::PopStyleVar();
}

} // namespace hummerlin::editor
