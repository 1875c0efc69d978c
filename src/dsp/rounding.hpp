#pragma once
// Float-to-integer conversions used by the tracker: nearest integer with halves away from
// zero, saturating at the target type's range, NaN giving 0.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace hummerlin::dsp {

/// Saturating conversion of an already integral float; NaN gives 0.
inline std::int32_t saturate_to_i32(float integral) noexcept {
    if (std::isnan(integral)) {
        return 0;
    }
    if (integral >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (integral < -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(integral);
}

/// Nearest integer, halves away from zero, saturating; NaN gives 0.
inline std::int32_t round_to_i32(float x) noexcept {
    return saturate_to_i32(std::round(x));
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
