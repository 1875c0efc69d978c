/*
 * Low-pass filters a sample stream and computes only the outputs that are kept. The constructor
 * designs the taps and sizes one history buffer; push() places each block behind the saved inputs,
 * convolves, then saves the newest taps - 1 inputs, so consecutive blocks join without a seam.
 * reset() silences that past but keeps the taps.
 */
#include "dsp/fast_downsampler.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hummerlin::dsp {

namespace {

// Cut-off as a fraction of the output rate's Nyquist frequency.
constexpr double CUTOFF = 0.8;

} // namespace

FastDownsampler::FastDownsampler(std::size_t factor, std::size_t max_block)
    : factor_(std::max<std::size_t>(factor, 1)) {
    if (factor_ == 1) {
        taps_.assign(1, 1.0f);
    } else {
        // The odd count centres the filter on a whole sample: factor 4 gives 65 taps and mid 32.
        const std::size_t n = TAPS_PER_FACTOR * factor_ + 1;
        taps_.resize(n);
        const double fc = CUTOFF / static_cast<double>(factor_); // of the input's Nyquist
        const double mid = static_cast<double>(n - 1) / 2.0;
        double sum = 0.0;
        std::vector<double> t(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i) - mid;
            const double sinc =
                x == 0.0 ? fc : std::sin(std::numbers::pi * fc * x) / (std::numbers::pi * x);
            const double phase =
                2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
            const double blackman = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
            t[i] = sinc * blackman;
            sum += t[i];
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Dividing by the sum gives a constant input unity gain.
            taps_[i] = static_cast<float>(t[i] / sum);
        }
    }
    history_.assign(taps_.size() - 1 + max_block, 0.0f);
}

void FastDownsampler::reset() noexcept {
    std::fill(history_.begin(), history_.end(), 0.0f);
}

void FastDownsampler::push(const float* in, std::size_t n, float* out) noexcept {
    const std::size_t keep = taps_.size() - 1;
    // Input beyond max_block is dropped, since the history has no room for it.
    n = std::min(n, history_.size() - keep);
    std::copy(in, in + n, history_.begin() + static_cast<std::ptrdiff_t>(keep));
    const std::size_t taps = taps_.size();
    for (std::size_t o = 0; o * factor_ + factor_ <= n; ++o) {
        // The newest input of this output is at keep + o * factor + factor - 1.
        const float* x = history_.data() + o * factor_ + factor_ - 1 + keep + 1 - taps;
        float acc = 0.0f;
        // The taps are symmetric, so running oldest input first needs no reversal.
        for (std::size_t k = 0; k < taps; ++k) {
            acc += taps_[k] * x[k];
        }
        out[o] = acc;
    }
    // The ranges overlap when n < keep; copying forwards is right because the destination starts
    // earlier.
    std::copy(history_.begin() + static_cast<std::ptrdiff_t>(n),
              history_.begin() + static_cast<std::ptrdiff_t>(n + keep), history_.begin());
}

} // namespace hummerlin::dsp
