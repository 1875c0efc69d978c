#pragma once
// Value rules of a parameter: normalising, snapping, display text and text parsing.
// Plain values travel as double so that every float and every i32 is held exactly.

#include "dsp/rounding.hpp"
#include "lib/parameter_specs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hummerlin::lib {

using dsp::round_to_i32;

/// A plain value from outside (a saved state) made one the parameter can hold: limited to the
/// range, an Integer also rounded; a Float inside the range stays as it is, off its grid or not.
double limit_plain(const ParamSpec& spec, double plain) noexcept;

/// Plain value -> normalised 0..1 (Toggle: nonzero = 1).
float normalize(const ParamSpec& spec, double plain) noexcept;

/// Normalised value (limited to 0..1 first) -> plain value on the parameter's grid:
/// Float snapped to the step and limited to the range, Integer rounded, Toggle on above 0.5.
double plain_from_normalized(const ParamSpec& spec, float normalized) noexcept;

/// Display text of a plain value (snapped first for Float). `with_unit` appends the unit.
std::string format_plain(const ParamSpec& spec, double plain, bool with_unit);

/// Display text of a normalised value.
std::string format_normalized(const ParamSpec& spec, float normalized, bool with_unit);

/// Text typed by a user -> plain value, or nothing when the text is rejected.
/// Float/Integer: trims, strips trailing copies of the unit, reads a number, limits it to the
/// range. Toggle: "on"/"true" in any case mean on, any other text means off (never rejected).
std::optional<double> parse_text(const ParamSpec& spec, std::string_view text);

} // namespace hummerlin::lib
