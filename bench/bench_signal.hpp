#pragma once
// A sung-like test signal for the benchmarks: a harmonic tone with 5.5 Hz vibrato of +-40
// cents, so every analysed hop is voiced and the pitch keeps moving.

#include <cmath>
#include <cstddef>
#include <vector>

namespace hummerlin::bench {

inline std::vector<float> vibrato_voice(double sample_rate, double base_hz, double seconds) {
    const std::size_t n = static_cast<std::size_t>(seconds * sample_rate);
    std::vector<float> out(n);
    const double two_pi = 6.283185307179586;
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double f = base_hz * std::pow(2.0, 0.4 / 12.0 * std::sin(two_pi * 5.5 * t));
        phase += two_pi * f / sample_rate;
        out[i] = static_cast<float>(0.35 * std::sin(phase) + 0.15 * std::sin(2.0 * phase) +
                                    0.08 * std::sin(3.0 * phase));
    }
    return out;
}

} // namespace hummerlin::bench
