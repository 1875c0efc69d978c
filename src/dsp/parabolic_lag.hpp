#pragma once
// The lag of a dip in a cumulative mean normalised difference, refined by the parabola through
// the values at tau - 1, tau and tau + 1 (a, b, c): tau + (c - a) / (2 (2b - c - a)). A flat
// parabola or a vertex more than a lag away leaves tau as it is. Callers check that tau has
// neighbours in their table.
#include <cmath>
#include <cstddef>

namespace hummerlin::dsp {

inline constexpr double MIN_PARABOLA_DEN = 1e-12;

inline double parabolic_lag(std::size_t tau, double a, double b, double c) noexcept {
    const double den = 2.0 * ((b + b - c) - a);
    if (std::fabs(den) > MIN_PARABOLA_DEN) {
        const double delta = (c - a) / den;
        if (std::fabs(delta) < 1.0) {
            return static_cast<double>(tau) + delta;
        }
    }
    return static_cast<double>(tau);
}

} // namespace hummerlin::dsp
