// The production path of PitchDetector::estimate. It performs the same floating-point
// operations as estimate_reference, in the same order, so its results are bit-identical on
// finite input; it only avoids work whose result is never read and walks memory better:
// - the transform's permutation is folded into its first pass (gathering inputs),
// - the cross-spectrum is computed straight into the inverse transform's first pass,
// - of the inverse's last stage only the real part of lags 0 .. D-1 is formed,
// - the normalised difference stops once the lag search has its answer.

#include "dsp/fft_kernels.hpp"
#include "dsp/pitch_detector.hpp"

namespace hummerlin::dsp {

namespace {

using fft_kernels::Twiddle;

// Forward transform input, first two stages. Bit-reversed positions s .. s+3 (s a multiple
// of 4) hold frame indices m, m + N/2, m + N/4, m + 3N/4 with m = rev[s]; the packed real
// part (the zero-padded older half) is 0 at the two indices from N/2 on. Walking m in order
// keeps the reads streaming; the writes go to four adjacent positions.
HUMMERLIN_DSP_HOT
void forward_first_pass(const float* __restrict x, const std::size_t* __restrict rev, std::size_t n,
                        double* __restrict wr, double* __restrict wi, Twiddle t0,
                        Twiddle t1) noexcept {
    const std::size_t half = n / 2;
    const std::size_t quarter = n / 4;
    for (std::size_t m = 0; m < quarter; ++m) {
        const std::size_t s = rev[m];
        const double x0 = static_cast<double>(x[m]);
        const double x1 = static_cast<double>(x[m + half]);
        const double x2 = static_cast<double>(x[m + quarter]);
        const double x3 = static_cast<double>(x[m + half + quarter]);
        double r[4] = {x0, 0.0, x2, 0.0};
        double i[4] = {x0, x1, x2, x3};
        fft_kernels::first_two(r, i, t0, t1);
        for (std::size_t j = 0; j < 4; ++j) {
            wr[s + j] = r[j];
            wi[s + j] = i[j];
        }
    }
}

// Cross-spectrum conj(A[k]) B[k] of the packed spectrum in natural order, with the
// inverse's conjugation folded in (negation is exact). Bin 0 pairs with itself.
HUMMERLIN_DSP_HOT
void cross_spectrum(const double* __restrict wr, const double* __restrict wi, std::size_t n,
                    double* __restrict cr, double* __restrict ci) noexcept {
    {
        const double r = wr[0];
        const double s = wi[0];
        cr[0] = ((r - r) * (s - s) + (r + r) * (s + s)) * 0.25;
        ci[0] = -(((r + r) * (r - r) - (s - s) * (s + s)) * (-0.25));
    }
    for (std::size_t k = 1; k < n; ++k) {
        const double r = wr[k];
        const double s = wi[k];
        const double u = wr[n - k];
        const double v = wi[n - k];
        cr[k] = ((r - u) * (v - s) + (r + u) * (s + v)) * 0.25;
        ci[k] = -(((r + u) * (r - u) - (v - s) * (s + v)) * (-0.25));
    }
}

// The inverse transform's input permutation and first two stages, gathering from the
// cross-spectrum (natural order) into `out` like forward_first_pass. Also returns e0, the
// energy of the older half of the frame, summed in order two samples per iteration so its
// dependency chain hides behind the butterflies.
HUMMERLIN_DSP_HOT
double inverse_first_pass(const double* __restrict cr, const double* __restrict ci,
                          const std::size_t* __restrict rev, std::size_t n,
                          double* __restrict out_re, double* __restrict out_im, Twiddle t0,
                          Twiddle t1, const float* __restrict x) noexcept {
    const std::size_t half = n / 2;
    const std::size_t quarter = n / 4;
    double e0 = 0.0;
    std::size_t j_energy = 0;
    for (std::size_t m = 0; m < quarter; ++m) {
        const std::size_t s = rev[m];
        double r[4] = {cr[m], cr[m + half], cr[m + quarter], cr[m + half + quarter]};
        double i[4] = {ci[m], ci[m + half], ci[m + quarter], ci[m + half + quarter]};
        fft_kernels::first_two(r, i, t0, t1);
        for (std::size_t j = 0; j < 4; ++j) {
            out_re[s + j] = r[j];
            out_im[s + j] = i[j];
        }
        // n/4 iterations, D = n/2 samples: two per iteration.
        const double xa = static_cast<double>(x[j_energy]);
        const double xb = static_cast<double>(x[j_energy + 1]);
        e0 = e0 + xa * xa;
        e0 = e0 + xb * xb;
        j_energy += 2;
    }
    return e0;
}

// The inverse's last stage, lower half, real part only, scaled by 1/N.
HUMMERLIN_DSP_HOT
void last_stage_real(const double* __restrict re_lo, const double* __restrict re_hi,
                     const double* __restrict im_hi, const double* __restrict cw,
                     const double* __restrict sw, std::size_t d, double inv_n,
                     double* __restrict lags) noexcept {
    for (std::size_t k = 0; k < d; ++k) {
        const double tr = cw[k] * re_hi[k] - sw[k] * im_hi[k];
        lags[k] = (re_lo[k] + tr) * inv_n;
    }
}

} // namespace

PitchEstimate PitchDetector::estimate(const float* x) noexcept {
    if (max_lag <= min_lag) {
        return {};
    }
    const std::size_t n = frame_size;
    const std::size_t d = half_size;
    if (n < 8) {
        return estimate_reference(x);
    }
    const std::size_t* rev = tables.bit_reverse.data();
    double* wr = work_re.data();
    double* wi = work_im.data();
    double* cr = corr_re.data();
    double* ci = corr_im.data();
    const Twiddle t0{tables.cos_table[0], tables.sin_table[0]};
    const Twiddle t1{tables.cos_table[n / 4], tables.sin_table[n / 4]};

    forward_first_pass(x, rev, n, wr, wi, t0, t1);
    fft_kernels::run_stages(wr, wi, n, 4, n / 2, tables.stage_cos.data(), tables.stage_sin.data());
    // The inverse runs in the work buffers (free once the cross-spectrum is formed) and
    // its result, the correlation for lags 0 .. D-1, lands in corr_re.
    cross_spectrum(wr, wi, n, cr, ci);
    const double e0 = inverse_first_pass(cr, ci, rev, n, wr, wi, t0, t1, x);
    fft_kernels::run_stages(wr, wi, n, 4, n / 4, tables.stage_cos.data(), tables.stage_sin.data());
    last_stage_real(wr, wr + d, wi + d, tables.cos_table.data(), tables.sin_table.data(), d,
                    1.0 / static_cast<double>(n), cr);

    // Normalised difference fused with the lag search: stop as soon as the first dip below
    // the threshold has been walked to its bottom and its right neighbour is known.
    double* __restrict cm = cmnd.data();
    cm[0] = 1.0;
    double e = e0;
    double total = 0.0;
    bool found = false;
    std::size_t tau = 0;
    double best = 0.0;
    std::size_t best_tau = min_lag;
    for (std::size_t t = 1; t < d; ++t) {
        const double x_in = static_cast<double>(x[d + t - 1]);
        const double x_out = static_cast<double>(x[t - 1]);
        e = e + (x_in * x_in - x_out * x_out);
        double diff = (e0 + e) - (cr[t] + cr[t]);
        if (!(diff > 0.0)) {
            diff = 0.0;
        }
        total = total + diff;
        const double value = total != 0.0 ? (diff * static_cast<double>(t)) / total : 1.0;
        cm[t] = value;
        if (found) {
            if (tau < max_lag && value < cm[tau]) {
                tau = t;
                continue;
            }
            break;
        }
        if (t < min_lag || t > max_lag) {
            continue;
        }
        if (value < threshold) {
            found = true;
            tau = t;
            continue;
        }
        if (t == min_lag) {
            best = value;
            best_tau = t;
        } else if (value < best) {
            best = value;
            best_tau = t;
        }
    }
    if (!found) {
        // The first value below the threshold never came; `best` covers the whole range.
        if (best > FALLBACK_LIMIT) {
            return {};
        }
        tau = best_tau;
    }
    return finish(tau);
}

} // namespace hummerlin::dsp
