#pragma once
// FastDownsampler: a windowed-sinc low-pass that keeps every factor-th sample, so the fast
// tracker's short-window analysis runs at the lowest rate its pitch range allows. Taps and
// history are allocated at construction; push() allocates nothing.

#include <cstddef>
#include <vector>

namespace hummerlin::dsp {

class FastDownsampler {
public:
    /// Keeps one sample in `factor` (1 passes samples through unchanged). `max_block` is the
    /// most input samples one push() takes.
    FastDownsampler(std::size_t factor, std::size_t max_block);

    void reset() noexcept;

    /// Filters `n` (a multiple of the factor, at most max_block) input samples and writes the
    /// n / factor kept ones to `out`.
    void push(const float* in, std::size_t n, float* out) noexcept;

    std::size_t factor() const noexcept { return factor_; }

    /// Taps per kept sample: 16 gives a transition band narrow enough that the pitch range
    /// (below 0.35 of the output rate) passes flat and the band folding onto it is 60 dB down.
    static constexpr std::size_t TAPS_PER_FACTOR = 16;
    /// Input samples an output lags its newest input by (the filter's group delay).
    static constexpr std::size_t delay_for(std::size_t factor) noexcept {
        return factor <= 1 ? 0 : TAPS_PER_FACTOR * factor / 2;
    }

private:
    std::size_t factor_;
    std::vector<float> taps_;
    std::vector<float> history_; // the last taps - 1 inputs, then room for one block
};

} // namespace hummerlin::dsp
