#pragma once
// A deterministic hummed melody for driving the plug-in: tones of a few hundred milliseconds
// on changing notes, separated by short rests, written into host input buffers block by block.
// No allocation, so it can run on an audio thread under the allocation counter.

#include <cmath>
#include <cstdint>

namespace hummerlin::abi_test {

class HumSource {
public:
    explicit HumSource(double sample_rate, std::uint32_t seed = 1) noexcept
        : rate_(sample_rate), rng_(seed != 0 ? seed : 1) {
        next_segment();
    }

    void set_sample_rate(double rate) noexcept { rate_ = rate; }
    /// While silent, only zeros are produced (the tone sequence pauses).
    void set_silent(bool silent) noexcept { silent_ = silent; }

    /// Fills `n` samples of every channel of `channels` with the same signal.
    void fill(float* const* channels, std::uint32_t num_channels, std::uint32_t n) noexcept {
        for (std::uint32_t i = 0; i < n; ++i) {
            float v = 0.0f;
            if (!silent_) {
                if (left_ == 0) {
                    next_segment();
                }
                --left_;
                if (resting_) {
                    phase_ = 0.0;
                } else {
                    v = static_cast<float>(amplitude_ * std::sin(phase_));
                    phase_ += step_;
                    if (phase_ > 6.283185307179586) {
                        phase_ -= 6.283185307179586;
                    }
                }
            }
            for (std::uint32_t ch = 0; ch < num_channels; ++ch) {
                channels[ch][i] = v;
            }
        }
    }

    /// A pseudo-random number, for callers that want the same sequence on every run.
    std::uint32_t next_random() noexcept {
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 17;
        rng_ ^= rng_ << 5;
        return rng_;
    }

private:
    void next_segment() noexcept {
        resting_ = !resting_;
        const double seconds = resting_ ? 0.05 + 0.1 * (next_random() % 100) / 100.0
                                        : 0.15 + 0.3 * (next_random() % 100) / 100.0;
        left_ = static_cast<std::uint64_t>(seconds * rate_) + 1;
        const double note = 45.0 + static_cast<double>(next_random() % 28);
        const double hz = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
        step_ = 6.283185307179586 * hz / rate_;
        amplitude_ = 0.1 + 0.5 * (next_random() % 100) / 100.0;
    }

    double rate_;
    std::uint32_t rng_;
    bool silent_ = false;
    bool resting_ = true;
    std::uint64_t left_ = 0;
    double phase_ = 0.0;
    double step_ = 0.0;
    double amplitude_ = 0.0;
};

} // namespace hummerlin::abi_test
