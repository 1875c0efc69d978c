#pragma once
// The editor's two interactive controls. Both are drawn from the palette and painting
// routines; neither keeps state of its own between frames: hover, press and drag come from
// ImGui's per-item interaction state.

#include "editor/fonts.hpp"

#include "lib/parameter_gestures.hpp"
#include "lib/parameter_set.hpp"

#include <string_view>

namespace hummerlin::editor {

inline constexpr float CHIP_HEIGHT = 24.0f;
inline constexpr float CHIP_RADIUS = 12.0f;

inline constexpr float SLIDER_HEIGHT = 20.0f;
inline constexpr float SLIDER_NAME_WIDTH = 118.0f;
inline constexpr float SLIDER_VALUE_WIDTH = 58.0f;
inline constexpr float SLIDER_MIN_WIDTH = 60.0f;
inline constexpr float KNOB_INSET = 9.0f; // knob centre travel starts and ends this far inside

/// A pill-shaped push button of `width` x 24 at the row's next place. Returns true for a
/// primary click (press and release on it without dragging past ImGui's drag threshold) and
/// for Space or Return while it has the keyboard focus.
bool chip_button(const FontSet& fonts, std::string_view text, bool selected, float width);

/// Moves a float parameter by `steps` of its step from its value without modulation, limited
/// to its range, in one gesture; sends nothing when that leaves the value where it is.
void step(const lib::Parameter& parameter, lib::ParamIndex param, int steps,
          lib::ParameterGestures& gestures);

/// Slider track width for a row whose width after the name cell and its spacing is
/// `available`.
float slider_width(float available) noexcept;

/// Pointer x -> normalised value on a track starting at `track_min_x` of width `width`.
float slider_value_at(float pointer_x, float track_min_x, float width) noexcept;

/// Name cell, slider and value cell of one float parameter in a left-to-right row. A click
/// sends begin/set/end in one frame; a drag sends begin at its start, a set in every frame
/// while it lasts and end when it stops; an arrow key while it has the keyboard focus steps it
/// in one begin/set/end.
void param_slider_row(const FontSet& fonts, std::string_view name, lib::ParamIndex param,
                      const lib::ParameterSet& params, lib::ParameterGestures& gestures);

} // namespace hummerlin::editor
