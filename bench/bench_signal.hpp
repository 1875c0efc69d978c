#pragma once
// Test signals for the benchmarks: a sung-like harmonic tone with 5.5 Hz vibrato of +-40
// cents, so every analysed hop is voiced and the pitch keeps moving, and loud noise.

#include <cmath>
#include <cstddef>
#include <cstdint>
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

/// White noise at -20 dBFS: above the gate and never voiced, so a pitch search finds no early
/// answer and runs through every lag (the analysis' slowest case).
inline std::vector<float> loud_noise(double sample_rate, double seconds) {
    const std::size_t n = static_cast<std::size_t>(seconds * sample_rate);
    std::vector<float> out(n);
    std::uint32_t state = 12345u;
    for (float& s : out) {
        state = state * 1664525u + 1013904223u;
        s = 0.17f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f); // RMS 0.1
    }
    return out;
}

} // namespace hummerlin::bench
