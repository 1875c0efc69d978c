#pragma once
// What the editor shows inside its one full-window panel, top to bottom: background, header,
// subtitle, listening card, controls card and footer.

#include "editor/fonts.hpp"
#include "editor/panel_texts.hpp"

#include "lib/meter_state.hpp"
#include "lib/parameter_gestures.hpp"
#include "lib/parameter_set.hpp"

namespace hummerlin::editor {

inline constexpr const char* STRAY_NOTES_HINT =
    "Stray notes: raise Gate, Pitch confidence and Note settle.";
inline constexpr const char* BEND_RANGE_HINT = "Pitch bend needs the synth's bend range at \xC2\xB1"
                                               "2 semitones.";

/// The panel's contents, in the current ImGui window.
void draw_panel(const FontSet& fonts, const lib::ParameterSet& params, const lib::MeterState& meter,
                lib::ParameterGestures& gestures, const PanelTexts& texts = PLUGIN_TEXTS);

void draw_header(const FontSet& fonts, const char* badge);
void draw_listening_card(const FontSet& fonts, const lib::MeterSnapshot& snapshot);
void draw_controls_card(const FontSet& fonts, const lib::ParameterSet& params,
                        lib::ParameterGestures& gestures);
void draw_mode_octave_row(const FontSet& fonts, const lib::ParameterSet& params,
                          lib::ParameterGestures& gestures);
void draw_toggle_row(const FontSet& fonts, const lib::ParameterSet& params,
                     lib::ParameterGestures& gestures);

/// Label of the octave chip for `k` (limited to the parameter's range): "-2", "-1", "0", "+1",
/// "+2".
const char* octave_label(int k) noexcept;

} // namespace hummerlin::editor
