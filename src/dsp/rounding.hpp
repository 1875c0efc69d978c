#pragma once
// Float-to-integer conversions, for the engine and everything above it: nearest integer with
// halves away from zero, saturating at the target type's range, NaN giving 0.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace hummerlin::dsp {

/// Nearest integer, halves away from zero, saturating to i32; NaN gives 0. Takes a double so
/// that every float and every i32 is held exactly.
inline std::int32_t round_to_i32(double x) noexcept {
    if (std::isnan(x)) {
        return 0;
    }
    const double r = std::round(x);
    if (r >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (r <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(r);
}

/// Saturating conversion of an already integral float to an unsigned size; negative and NaN
/// give 0, values beyond the range give its maximum.
inline std::size_t saturate_to_size(float integral) noexcept {
    if (!(integral > 0.0f)) {
        return 0;
    }
    // 2^64 as a float; every float below it fits.
    if (integral >= 18446744073709551616.0f) {
        return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>(integral);
}

} // namespace hummerlin::dsp
