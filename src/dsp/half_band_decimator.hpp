#pragma once
// HalfBandDecimator: brings a mono stream above 50 kHz down to the rate the analysis is tuned
// for, so every sample rate hears the same notes. The rate is halved k times, k the smallest
// count that gives rate / 2^k <= 50 kHz (88.2 and 96 kHz by 2, 176.4 and 192 kHz by 4, 384 kHz
// by 8); at 50 kHz and below k is 0 and every sample passes unchanged, bit for bit.
//
// Each halving is the 7-tap maximally flat (Lagrange) half-band low-pass, taken at every
// second input sample n (the stage's 2nd, 4th, ... input):
//     y = 1/2 x[n-3] + 9/32 (x[n-2] + x[n-4]) - 1/32 (x[n] + x[n-6])
//     H(w) = e^(-3iw) (1/2 + 9/16 cos w - 1/16 cos 3w)
// Linear phase (a delay of 3 input samples per stage, 3 (2^k - 1) host samples in all: under
// 0.12 ms at any rate, far below a hop of 10.2 ms or more, so note times need no correction and the
// reported latency stays 0), unit gain at DC, a fourth-order zero at the input's Nyquist
// frequency. At the last stage's 88.2 or 96 kHz input it is flat to 0.03 dB up to 5 kHz (where
// a voice's level lies), -0.5 to -0.7 dB at 12 kHz, and what folds back onto the band up to 5 kHz
// is held at -50 dB or less (-100 dB at 1.2 kHz, the Melody ceiling); earlier stages see the band
// lower in their range and do better still. Against the same tone sampled at the decimated
// rate, the tracker's pitch agrees within 0.35 cents and its level within 0.06 dB, for sines
// and for tones with 16 harmonics up to 17 kHz. The 3-tap half-band (1/4, 1/2, 1/4) misses by
// 0.5 cents and 0.2 dB; the 11-tap one gains under 0.1 cent and 0.03 dB for half again the
// work. The coefficients are dyadic, so the arithmetic is exact but for the rounding of the
// sums. One output per 2^k inputs, the last input of each group completing it.
//
// State is sized at construction; reset() and push() allocate nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hummerlin::dsp {

/// Rates above this are decimated.
inline constexpr float DECIMATION_CEILING_HZ = 50000.0f;

/// Halvings that bring `sample_rate` to DECIMATION_CEILING_HZ or below; 0 for rates at or
/// below it and for rates that are not positive finite numbers.
std::uint32_t decimation_stages(float sample_rate) noexcept;

/// `sample_rate` / 2^decimation_stages(sample_rate): the rate the analysis runs at (exact,
/// a power-of-two division).
float decimated_rate(float sample_rate) noexcept;

class HalfBandDecimator {
public:
    explicit HalfBandDecimator(float sample_rate);

    /// Forgets the stages' history: the next output needs a full group of 2^k new inputs.
    void reset() noexcept;

    /// Takes one input sample; true when it completed an output sample, stored in `out`.
    bool push(float in, float& out) noexcept {
        float x = in;
        for (Stage& s : stages_) {
            if (!s.push(x)) {
                return false;
            }
        }
        out = x;
        return true;
    }

    std::uint32_t stages() const noexcept { return static_cast<std::uint32_t>(stages_.size()); }
    float output_rate() const noexcept { return output_rate_; }

private:
    struct Stage {
        // x[n-6] .. x[n-2] before the pair (x[n-1], x[n]) that completes the next output.
        std::array<float, 5> past{};
        float held = 0.0f; // x[n-1], while the pair is half in
        bool half = false;

        /// Takes x; true when it completed an output, then left in x.
        bool push(float& x) noexcept {
            if (!half) {
                held = x;
                half = true;
                return false;
            }
            half = false;
            const float newest = x;
            x = 0.5f * past[3] + 0.28125f * (past[2] + past[4]) - 0.03125f * (past[0] + newest);
            past = {past[2], past[3], past[4], held, newest};
            return true;
        }
    };

    std::vector<Stage> stages_;
    float output_rate_;
};

} // namespace hummerlin::dsp
