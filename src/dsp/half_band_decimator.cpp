#include "dsp/half_band_decimator.hpp"

#include <algorithm>
#include <limits>

namespace hummerlin::dsp {

std::uint32_t decimation_stages(float sample_rate) noexcept {
    std::uint32_t k = 0;
    // Halving a finite float is exact and ends below the ceiling after at most 113 steps.
    for (float r = sample_rate; r > DECIMATION_CEILING_HZ && r <= std::numeric_limits<float>::max();
         r *= 0.5f) {
        ++k;
    }
    return k;
}

float decimated_rate(float sample_rate) noexcept {
    float r = sample_rate;
    for (std::uint32_t k = decimation_stages(sample_rate); k > 0; --k) {
        r *= 0.5f;
    }
    return r;
}

HalfBandDecimator::HalfBandDecimator(float sample_rate)
    : stages_(decimation_stages(sample_rate)), output_rate_(decimated_rate(sample_rate)) {}

void HalfBandDecimator::reset() noexcept {
    std::fill(stages_.begin(), stages_.end(), Stage{});
}

} // namespace hummerlin::dsp
