#pragma once
// Highpass: a second-order Butterworth high-pass (one biquad, direct form I), to keep rumble
// and handling noise below the pitch range out of an analysis. Plain state, no allocation.

#include <cmath>
#include <numbers>

namespace hummerlin::dsp {

class Highpass {
public:
    Highpass(float sample_rate, float cutoff_hz) noexcept {
        const double w = 2.0 * std::numbers::pi * cutoff_hz / sample_rate;
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        b0_ = static_cast<float>((1.0 + c) / 2.0 / a0);
        b1_ = static_cast<float>(-(1.0 + c) / a0);
        b2_ = b0_;
        a1_ = static_cast<float>(-2.0 * c / a0);
        a2_ = static_cast<float>((1.0 - alpha) / a0);
    }

    void reset() noexcept { x1_ = x2_ = y1_ = y2_ = 0.0f; }

    /// Filters `n` samples in place.
    void run(float* x, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) {
            const float in = x[i];
            float y = b0_ * in + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
            if (!(std::fabs(y) < 1e30f)) {
                y = 0.0f; // a NaN or infinite input must not stay in the state for ever
            }
            x2_ = x1_;
            x1_ = std::isfinite(in) ? in : 0.0f;
            y2_ = y1_;
            y1_ = y;
            x[i] = y;
        }
    }

private:
    float b0_ = 1.0f, b1_ = 0.0f, b2_ = 0.0f, a1_ = 0.0f, a2_ = 0.0f;
    float x1_ = 0.0f, x2_ = 0.0f, y1_ = 0.0f, y2_ = 0.0f;
};

} // namespace hummerlin::dsp
