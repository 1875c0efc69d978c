/*
 * Finds the period of a frame by comparing its older half with the frame shifted by each lag, then
 * turns that period into a MIDI-scale pitch and a confidence. The constructor fixes the lag range
 * and allocates the buffers, which each estimate overwrites, so one object cannot serve two
 * estimates at the same time. The search leaves its normalised differences in cmnd, and finish
 * reads them there, so it must run after the search on the same frame.
 */
#include "dsp/pitch_detector.hpp"

#include "dsp/parabolic_lag.hpp"
#include "dsp/rounding.hpp"

#include <algorithm>
#include <cmath>

namespace hummerlin::dsp {

namespace {} // namespace

// At 48000 Hz, 1000 Hz gives a shortest lag of 48 and 50 Hz a longest of 960. The upper cap, n / 2
// - 1, is the last index of cmnd; its guard keeps the unsigned subtraction from wrapping for tiny
// frames.
PitchDetector::PitchDetector(std::size_t n, float sr, float min_freq, float max_freq)
    : frame_size_(n), half_size_(n / 2), sample_rate_(static_cast<double>(sr)),
      min_lag_(std::max<std::size_t>(saturate_to_size(std::floor(sr / max_freq)), 2)),
      max_lag_(std::min<std::size_t>(saturate_to_size(std::ceil(sr / min_freq)),
                                     n / 2 >= 1 ? n / 2 - 1 : 0)),
      tables_(n), work_re(n, 0.0), work_im(n, 0.0), corr_re(n, 0.0), corr_im(n, 0.0),
      cmnd(n / 2, 0.0), spectrum(2 * n + LINE_SLACK, 0.0), correlation(2 * n + LINE_SLACK, 0.0) {}

// Steps after the lag search: parabolic refinement, frequency, pitch and confidence.
PitchEstimate PitchDetector::finish(std::size_t tau) const noexcept {
    double refined = static_cast<double>(tau);
    // Needs tau + 1 to be a valid index of cmnd; a dip at the last entry stays a whole lag.
    if (tau >= 2 && tau + 2 <= half_size_) {
        refined = parabolic_lag(tau, cmnd[tau - 1], cmnd[tau], cmnd[tau + 1]);
    }
    const double f = sample_rate_ / refined;
    if (!(std::isfinite(f) && f > 0.0)) {
        return {};
    }
    // Narrowing can underflow to zero, whose logarithm is not finite, hence the second test. As an
    // example, 220 Hz is -1 octave from 440 and gives 57.
    const float f32 = static_cast<float>(f);
    if (f32 == 0.0f) {
        return {};
    }
    const float octaves = static_cast<float>(std::log2(static_cast<double>(f32 / 440.0f)));
    PitchEstimate out;
    out.pitch = 12.0f * octaves + 69.0f;
    out.confidence = static_cast<float>(std::clamp(1.0 - cmnd[tau], 0.0, 1.0));
    return out;
}

PitchEstimate PitchDetector::estimate_reference(const float* x) noexcept {
    if (max_lag_ <= min_lag_) {
        return {};
    }
    const std::size_t n = frame_size_;
    const std::size_t d = half_size_;

    // Two real signals in one complex transform: the zero-padded older half and the frame.
    for (std::size_t m = 0; m < n; ++m) {
        // The zero padding keeps the circular correlation from wrapping: for lags below d, j + tau
        // stays below n.
        work_re[m] = m < d ? static_cast<double>(x[m]) : 0.0;
        work_im[m] = static_cast<double>(x[m]);
    }
    tables_.fft_reference(work_re.data(), work_im.data());

    // conj(A[k]) * B[k], separating A and B from the packed spectrum.
    for (std::size_t k = 0; k < n; ++k) {
        // The mirror bin; the modulo maps bin 0 to itself.
        const std::size_t j = (n - k) % n;
        const double r = work_re[k];
        const double s = work_im[k];
        const double u = work_re[j];
        const double v = work_im[j];
        corr_re[k] = ((r - u) * (v - s) + (r + u) * (s + v)) * 0.25;
        corr_im[k] = ((r + u) * (r - u) - (v - s) * (s + v)) * (-0.25);
    }

    // Inverse transform through the forward one; only the real part is used.
    for (std::size_t k = 0; k < n; ++k) {
        // Conjugating the input makes the forward transform act as an inverse, up to the 1/N scale
        // and the sign of the unused imaginary part.
        corr_im[k] = -corr_im[k];
    }
    tables_.fft_reference(corr_re.data(), corr_im.data());
    const double inv_n = 1.0 / static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
        corr_re[k] = corr_re[k] * inv_n;
    }

    double e0 = 0.0;
    for (std::size_t j = 0; j < d; ++j) {
        const double xj = static_cast<double>(x[j]);
        e0 = e0 + xj * xj;
    }

    cmnd[0] = 1.0;
    double e = e0;
    double total = 0.0;
    for (std::size_t tau = 1; tau < d; ++tau) {
        const double x_in = static_cast<double>(x[d + tau - 1]);
        const double x_out = static_cast<double>(x[tau - 1]);
        // Slides the energy window by one sample: with d = 4, lag 1 adds x[4] and removes x[0].
        e = e + (x_in * x_in - x_out * x_out);
        double diff = (e0 + e) - (corr_re[tau] + corr_re[tau]);
        // Rounding can push a near-zero difference below zero; the negated test also turns NaN
        // into 0.
        if (!(diff > 0.0)) {
            diff = 0.0;
        }
        total = total + diff;
        // Differences 4, 2, 3 give 3 * 3 / 9 = 1 at lag 3. Silence keeps total at 0 and yields 1,
        // which the fallback limit rejects.
        cmnd[tau] = total != 0.0 ? (diff * static_cast<double>(tau)) / total : 1.0;
    }

    std::size_t tau = min_lag_;
    bool found = false;
    // Takes the first dip, not the deepest, since multiples of the period dip too and would read
    // as lower octaves.
    for (std::size_t t = min_lag_; t <= max_lag_; ++t) {
        if (cmnd[t] < threshold_) {
            tau = t;
            found = true;
            break;
        }
    }
    if (found) {
        while (tau < max_lag_ && cmnd[tau + 1] < cmnd[tau]) {
            ++tau;
        }
    } else {
        double best = cmnd[min_lag_];
        tau = min_lag_;
        for (std::size_t t = min_lag_ + 1; t <= max_lag_; ++t) {
            // The strict comparison keeps the shorter lag on a tie.
            if (cmnd[t] < best) {
                best = cmnd[t];
                tau = t;
            }
        }
        if (best > FALLBACK_LIMIT) {
            return {};
        }
    }
    return finish(tau);
}

} // namespace hummerlin::dsp
