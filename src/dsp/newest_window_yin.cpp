#include "dsp/newest_window_yin.hpp"

#include "dsp/fft_kernels.hpp"
#include "dsp/parabolic_lag.hpp"
#include "dsp/rounding.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hummerlin::dsp {

namespace {

// Octave check: the lag twice the one found wins when its difference is this much smaller,
// which is what a tone with a strong second harmonic and a weak fundamental looks like.
constexpr double OCTAVE_RATIO = 0.5;
constexpr double OCTAVE_MIN_CMND = 0.04;
constexpr std::size_t OCTAVE_MIN_LAG = 16;

} // namespace

NewestWindowYin::NewestWindowYin(float sr, float min_freq, float max_freq, std::size_t window)
    : sample_rate_(static_cast<double>(sr)), window_(window),
      min_lag_(std::max<std::size_t>(saturate_to_size(std::floor(sr / max_freq)), 2)),
      max_lag_(std::max<std::size_t>(saturate_to_size(std::ceil(sr / min_freq)), 4)),
      cmnd_(max_lag_ + 2, 1.0), diff_(max_lag_ + 2, 0.0) {}

// Four lags at once, float products summed in float lanes, then widened: each window sample
// is loaded once for the four, and the window is a few hundred samples, so single precision
// holds the sums well within what the thresholds can tell apart.
HUMMERLIN_DSP_HOT void NewestWindowYin::differences(const float* start, std::size_t n,
                                                    std::size_t tau,
                                                    double (&out)[LAGS_AT_ONCE]) const noexcept {
    typedef float F8 __attribute__((vector_size(32)));
    const auto load = [](const float* p) {
        F8 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    F8 acc[LAGS_AT_ONCE] = {};
    const float* lagged = start - tau - (LAGS_AT_ONCE - 1);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const F8 x = load(start + i);
        for (std::size_t k = 0; k < LAGS_AT_ONCE; ++k) {
            // Lag tau + k reads LAGS_AT_ONCE - 1 - k samples on from the furthest one.
            const F8 d = x - load(lagged + (LAGS_AT_ONCE - 1 - k) + i);
            acc[k] += d * d;
        }
    }
    for (std::size_t k = 0; k < LAGS_AT_ONCE; ++k) {
        const float* from = start - tau - k;
        float sum = 0.0f;
        for (std::size_t j = i; j < n; ++j) {
            const float d = start[j] - from[j];
            sum += d * d;
        }
        for (std::size_t l = 0; l < 8; ++l) {
            sum += acc[k][l];
        }
        out[k] = static_cast<double>(sum);
    }
}

// The lowest value of the difference function near lag `tau`, from a parabola through it and
// its neighbours: whole lags miss the true period by up to half a sample.
double NewestWindowYin::dip_floor(std::size_t tau) const noexcept {
    const double a = diff_[tau - 1];
    const double b = diff_[tau];
    const double c = diff_[tau + 1];
    const double den = a - 2.0 * b + c;
    if (!(den > MIN_PARABOLA_DEN)) {
        return b;
    }
    return std::max(b - (c - a) * (c - a) / (8.0 * den), 0.0);
}

PitchEstimate NewestWindowYin::finish(std::size_t tau) const noexcept {
    double refined = static_cast<double>(tau);
    if (tau >= 2 && tau + 1 <= max_lag_) {
        refined = parabolic_lag(tau, cmnd_[tau - 1], cmnd_[tau], cmnd_[tau + 1]);
    }
    const double f = sample_rate_ / refined;
    if (!(std::isfinite(f) && f > 0.0)) {
        return {};
    }
    PitchEstimate out;
    out.pitch = static_cast<float>(12.0 * std::log2(f / 440.0) + 69.0);
    out.confidence = static_cast<float>(std::clamp(1.0 - cmnd_[tau], 0.0, 1.0));
    return out;
}

PitchEstimate NewestWindowYin::estimate(const float* history) noexcept {
    const PitchEstimate first = estimate_over(history, window_);
    if (first.pitch <= 0.0f || last_tau_ <= window_) {
        return first;
    }
    const std::size_t tau = last_tau_;
    const PitchEstimate again = estimate_over(history, std::min(tau, max_lag_));
    // The longer look must find the same period (within a semitone) to keep the estimate.
    if (again.pitch <= 0.0f || std::fabs(again.pitch - first.pitch) > 1.0f) {
        return {};
    }
    return again;
}

PitchEstimate NewestWindowYin::estimate_over(const float* history, std::size_t window) noexcept {
    const float* start = history + (history_size() - window);
    double total = 0.0;
    std::size_t computed = 0;
    // Lags are computed four at a time, up to three past what is asked (never past max_lag).
    const auto extend_to = [&](std::size_t last) {
        last = std::min(last, max_lag_);
        while (computed < last) {
            double d[LAGS_AT_ONCE];
            differences(start, window, computed + 1, d);
            for (std::size_t k = 0; k < LAGS_AT_ONCE && computed < max_lag_; ++k) {
                const std::size_t tau = ++computed;
                diff_[tau] = d[k];
                total += d[k];
                cmnd_[tau] = total > 0.0 ? d[k] * static_cast<double>(tau) / total : 1.0;
            }
        }
    };

    std::size_t tau = 0;
    extend_to(min_lag_);
    for (std::size_t t = min_lag_; t <= max_lag_; ++t) {
        extend_to(t + 1);
        if (cmnd_[t] < THRESHOLD) {
            tau = t;
            while (tau < max_lag_ && cmnd_[tau + 1] < cmnd_[tau]) {
                extend_to(tau + 2);
                ++tau;
            }
            break;
        }
    }
    if (tau == 0) {
        extend_to(max_lag_);
        double best = cmnd_[min_lag_];
        tau = min_lag_;
        for (std::size_t t = min_lag_ + 1; t <= max_lag_; ++t) {
            if (cmnd_[t] < best) {
                best = cmnd_[t];
                tau = t;
            }
        }
        if (best > FALLBACK_LIMIT) {
            return {};
        }
    }

    // Octave check: a dip at twice the lag that is much deeper means the lag found was half
    // the period.
    // Short lags are left alone: there the difference between whole lags and the true period
    // dominates, and high notes rarely have a weak fundamental.
    const std::size_t twice = 2 * tau;
    if (tau >= OCTAVE_MIN_LAG && twice + 1 <= max_lag_ && cmnd_[tau] > OCTAVE_MIN_CMND) {
        extend_to(twice + 2);
        std::size_t best = twice - 1;
        for (std::size_t t = twice; t <= twice + 1; ++t) {
            if (diff_[t] < diff_[best]) {
                best = t;
            }
        }
        if (dip_floor(best) < OCTAVE_RATIO * dip_floor(tau)) {
            tau = best;
        }
    }
    last_tau_ = tau;
    return finish(tau);
}

} // namespace hummerlin::dsp
