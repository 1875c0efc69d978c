#pragma once
// PitchDetector: YIN fundamental-frequency estimate of one frame of N samples. The difference
// function is integrated over the older half of the frame (D = N/2 samples) and its
// correlation term comes from one packed complex FFT of the frame and one inverse FFT of the
// cross-spectrum. Lags min_lag .. max_lag are searched: the first lag whose cumulative-mean-
// normalised difference is below 0.15 (walked down to the bottom of its dip), else the lowest
// value if it is at most 0.55; the lag is refined by a parabola through its neighbours.
//
// `estimate_reference` is the step-by-step transcription of the method; `estimate` is the
// production path and returns bit-identical results for finite input.

#include "dsp/fft_tables.hpp"
#include "dsp/pitch_estimate.hpp"

#include <cstddef>
#include <vector>

namespace hummerlin::dsp {

class PitchDetector {
public:
    PitchDetector(std::size_t frame_size, float sample_rate, float min_freq, float max_freq);

    /// Analyses `frame` (frame_size samples, oldest first).
    PitchEstimate estimate(const float* frame) noexcept;
    PitchEstimate estimate_reference(const float* frame) noexcept;

    /// When no lag is below the threshold, the lowest value still counts up to this.
    static constexpr double FALLBACK_LIMIT = 0.55;

    // What the construction derived, read only.
    std::size_t frame_size() const noexcept { return frame_size_; }
    std::size_t half_size() const noexcept { return half_size_; }
    double sample_rate() const noexcept { return sample_rate_; }
    double threshold() const noexcept { return threshold_; }
    std::size_t min_lag() const noexcept { return min_lag_; }
    std::size_t max_lag() const noexcept { return max_lag_; }
    const FftTables& tables() const noexcept { return tables_; }

private:
    PitchEstimate finish(std::size_t tau) const noexcept;

    std::size_t frame_size_;
    std::size_t half_size_;
    double sample_rate_;
    double threshold_ = 0.15;
    std::size_t min_lag_;
    std::size_t max_lag_;
    FftTables tables_;
    std::vector<double> work_re;
    std::vector<double> work_im;
    std::vector<double> corr_re;
    std::vector<double> corr_im;
    std::vector<double> cmnd;
    // The fast path's transforms, 2N doubles each in fft_kernels' grouped layout, starting at
    // the first cache-line boundary: LINE_SLACK spare doubles leave room to get there.
    static constexpr std::size_t LINE_SLACK = 8;
    std::vector<double> spectrum;
    std::vector<double> correlation;
};

} // namespace hummerlin::dsp
