#pragma once
// NewestWindowYin: a YIN pitch estimate of the newest samples. The difference function
// d(tau) = sum (x[i] - x[i - tau])^2 runs over the last `window` samples of the history and
// the samples one lag before them, so the estimate describes what was just heard rather than
// the older half of a long frame. It is computed directly, lag by lag, and stops as soon as
// the search has its answer (the octave check included), so clear high notes cost little.
// All memory is allocated at construction; estimate() allocates nothing.

#include "dsp/pitch_estimate.hpp"

#include <cstddef>
#include <vector>

namespace hummerlin::dsp {

class NewestWindowYin {
public:
    /// `sample_rate` is the rate of the samples it is given (after any downsampling);
    /// `window` is the shortest stretch an estimate describes.
    NewestWindowYin(float sample_rate, float min_freq, float max_freq, std::size_t window);

    /// Samples of history an estimate reads: the longest window plus the longest lag.
    std::size_t history_size() const noexcept { return max_lag_ + max_lag_ + LAGS_AT_ONCE; }

    /// Estimates the pitch of the newest samples of `history` (history_size() samples, oldest
    /// first). A period found longer than the window is checked again over a window of one
    /// period, since a shorter stretch of a slow wave (rumble, a breath) can look periodic.
    PitchEstimate estimate(const float* history) noexcept;

    std::size_t min_lag() const noexcept { return min_lag_; }
    std::size_t max_lag() const noexcept { return max_lag_; }
    std::size_t window() const noexcept { return window_; }

    /// A lag counts as a dip below this normalised difference.
    static constexpr double THRESHOLD = 0.2;
    /// When no lag is below the threshold, the lowest value still counts up to this.
    static constexpr double FALLBACK_LIMIT = 0.45;

private:
    PitchEstimate estimate_over(const float* history, std::size_t window) noexcept;
    static constexpr std::size_t LAGS_AT_ONCE = 4;
    void differences(const float* start, std::size_t window, std::size_t tau,
                     double (&out)[LAGS_AT_ONCE]) const noexcept;
    PitchEstimate finish(std::size_t tau) const noexcept;
    double dip_floor(std::size_t tau) const noexcept;

    double sample_rate_;
    std::size_t window_;
    std::size_t min_lag_;
    std::size_t max_lag_;
    std::vector<double> cmnd_;
    std::vector<double> diff_;
    std::size_t last_tau_ = 0; // the lag estimate_over settled on
};

} // namespace hummerlin::dsp
