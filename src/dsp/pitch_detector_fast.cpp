// The production path of PitchDetector::estimate. It performs the same floating-point
// operations as estimate_reference, in the same order, so its results are bit-identical on
// finite input; it only avoids work whose result is never read and walks memory better:
// - the transform's permutation is folded into its first pass, four groups per vector,
// - the cross-spectrum is computed straight into the inverse transform's first pass,
// - the stages run block by block while a block fits the first-level cache,
// - of the inverse's last stage only the real part of the lags the search reads is formed,
//   inside the normalised difference loop, which stops once the search has its answer.

#include "dsp/fft_kernels.hpp"
#include "dsp/pitch_detector.hpp"
#include "dsp/simd4.hpp"

namespace hummerlin::dsp {

namespace {

using fft_kernels::Twiddle;
using simd::Vec4;

// Points per block for the stages that run block by block: 1024 points of real and imaginary
// parts (16 KiB) plus their twiddles (at most 16 KiB) stay in the first-level cache together.
// Measured best among 256 .. 2048 for both frame sizes.
constexpr std::size_t STAGE_BLOCK = 1024;

// The first two stages on four groups of points at once: lane l of r[j], i[j] is point j of
// group l. Same butterflies as fft_kernels::first_two, lane by lane.
[[gnu::always_inline]] inline void first_two(Vec4 (&r)[4], Vec4 (&i)[4], Twiddle t0,
                                             Twiddle t1) noexcept {
    const Vec4 c0 = simd::broadcast(t0.c), w0 = simd::broadcast(t0.w);
    const Vec4 c1 = simd::broadcast(t1.c), w1 = simd::broadcast(t1.w);
    fft_kernels::butterfly(r[0], i[0], r[1], i[1], c0, w0);
    fft_kernels::butterfly(r[2], i[2], r[3], i[3], c0, w0);
    fft_kernels::butterfly(r[0], i[0], r[2], i[2], c0, w0);
    fft_kernels::butterfly(r[1], i[1], r[3], i[3], c1, w1);
}

// Writes the four groups of first_two's result: group l (frame index m + l) goes to the four
// adjacent positions starting at rev[m + l]. Transposing turns lanes into groups.
[[gnu::always_inline]] inline void store_groups(Vec4 (&r)[4], Vec4 (&i)[4],
                                                const std::size_t* __restrict rev, std::size_t m,
                                                double* __restrict out_re,
                                                double* __restrict out_im) noexcept {
    simd::transpose(r[0], r[1], r[2], r[3]);
    simd::transpose(i[0], i[1], i[2], i[3]);
    for (std::size_t l = 0; l < 4; ++l) {
        simd::store(out_re + rev[m + l], r[l]);
        simd::store(out_im + rev[m + l], i[l]);
    }
}

// Adds x[j]^2 for j in [from, from + 4) to e, in order: one slice of the running energy sum
// e0 = sum over the older half, spread over the passes so its dependency chain overlaps the
// butterflies.
[[gnu::always_inline]] inline double add_energy(double e, const float* __restrict x,
                                                std::size_t from) noexcept {
    for (std::size_t j = from; j < from + 4; ++j) {
        const double xj = static_cast<double>(x[j]);
        e = e + xj * xj;
    }
    return e;
}

// Forward transform input, first two stages. Bit-reversed positions s .. s+3 (s a multiple
// of 4) hold frame indices m, m + N/2, m + N/4, m + 3N/4 with m = rev[s]; the packed real
// part (the zero-padded older half) is 0 at the two indices from N/2 on. Four consecutive m
// run side by side in the lanes, so the reads stream. Also sums the first half of e0 (the
// energy of samples 0 .. D/2-1) and returns it.
HUMMERLIN_DSP_HOT
double forward_first_pass(const float* __restrict x, const std::size_t* __restrict rev,
                          std::size_t n, double* __restrict wr, double* __restrict wi, Twiddle t0,
                          Twiddle t1) noexcept {
    const std::size_t half = n / 2;
    const std::size_t quarter = n / 4;
    const Vec4 zero = simd::broadcast(0.0);
    double e0 = 0.0;
    std::size_t j_energy = 0;
    for (std::size_t m = 0; m < quarter; m += 4) {
        const Vec4 x0 = simd::load_widened(x + m);
        const Vec4 x1 = simd::load_widened(x + m + half);
        const Vec4 x2 = simd::load_widened(x + m + quarter);
        const Vec4 x3 = simd::load_widened(x + m + half + quarter);
        Vec4 r[4] = {x0, zero, x2, zero};
        Vec4 i[4] = {x0, x1, x2, x3};
        first_two(r, i, t0, t1);
        store_groups(r, i, rev, m, wr, wi);
        // n/16 iterations, D/2 = n/4 samples: four per iteration.
        e0 = add_energy(e0, x, j_energy);
        j_energy += 4;
    }
    return e0;
}

// p[(n - k) % n] for k = k0 .. k0+3: the mirror bins of a packed spectrum.
[[gnu::always_inline]] inline Vec4 mirror(const double* __restrict p, std::size_t n,
                                          std::size_t k0) noexcept {
    if (k0 == 0) {
        return Vec4{p[0], p[n - 1], p[n - 2], p[n - 3]};
    }
    return simd::load_reversed(p + (n - k0 - 3));
}

// Cross-spectrum conj(A[k]) B[k] for k = k0 .. k0+3, separating A and B from the packed
// spectrum X in natural order: with X[k] = r + is and X[N-k] = u + iv,
//   re = ((r - u)(v - s) + (r + u)(s + v)) / 4,  im = ((r + u)(r - u) - (v - s)(s + v)) / -4,
// the imaginary part negated for the inverse transform (exact).
[[gnu::always_inline]] inline void cross_bins(const double* __restrict wr,
                                              const double* __restrict wi, std::size_t n,
                                              std::size_t k0, Vec4& out_re, Vec4& out_im) noexcept {
    const Vec4 r = simd::load(wr + k0);
    const Vec4 s = simd::load(wi + k0);
    const Vec4 u = mirror(wr, n, k0);
    const Vec4 v = mirror(wi, n, k0);
    const Vec4 quarter = simd::broadcast(0.25);
    const Vec4 minus_quarter = simd::broadcast(-0.25);
    out_re = ((r - u) * (v - s) + (r + u) * (s + v)) * quarter;
    out_im = -(((r + u) * (r - u) - (v - s) * (s + v)) * minus_quarter);
}

// The inverse transform's input: the cross-spectrum, formed on the fly from the forward
// result and gathered into bit-reversed order, then the first two stages, like
// forward_first_pass. Continues the energy sum `e0` over samples D/2 .. D-1 and returns it.
HUMMERLIN_DSP_HOT
double inverse_first_pass(const double* __restrict wr, const double* __restrict wi,
                          const std::size_t* __restrict rev, std::size_t n,
                          double* __restrict out_re, double* __restrict out_im, Twiddle t0,
                          Twiddle t1, const float* __restrict x, double e0) noexcept {
    const std::size_t half = n / 2;
    const std::size_t quarter = n / 4;
    std::size_t j_energy = quarter;
    for (std::size_t m = 0; m < quarter; m += 4) {
        Vec4 r[4], i[4];
        cross_bins(wr, wi, n, m, r[0], i[0]);
        cross_bins(wr, wi, n, m + half, r[1], i[1]);
        cross_bins(wr, wi, n, m + quarter, r[2], i[2]);
        cross_bins(wr, wi, n, m + half + quarter, r[3], i[3]);
        first_two(r, i, t0, t1);
        store_groups(r, i, rev, m, out_re, out_im);
        e0 = add_energy(e0, x, j_energy);
        j_energy += 4;
    }
    return e0;
}

} // namespace

PitchEstimate PitchDetector::estimate(const float* x) noexcept {
    if (max_lag <= min_lag) {
        return {};
    }
    const std::size_t n = frame_size;
    const std::size_t d = half_size;
    if (n < 16) {
        return estimate_reference(x);
    }
    const std::size_t* rev = tables.bit_reverse.data();
    double* wr = work_re.data();
    double* wi = work_im.data();
    double* cr = corr_re.data();
    double* ci = corr_im.data();
    const Twiddle t0{tables.cos_table[0], tables.sin_table[0]};
    const Twiddle t1{tables.cos_table[n / 4], tables.sin_table[n / 4]};

    // Forward transform in the work buffers; the inverse reads it and runs in corr_re/im.
    double e0 = forward_first_pass(x, rev, n, wr, wi, t0, t1);
    fft_kernels::run_stages_blocked(wr, wi, n, 4, n / 2, STAGE_BLOCK, tables.stage_cos.data(),
                                    tables.stage_sin.data());
    e0 = inverse_first_pass(wr, wi, rev, n, cr, ci, t0, t1, x, e0);
    fft_kernels::run_stages_blocked(cr, ci, n, 4, n / 4, STAGE_BLOCK, tables.stage_cos.data(),
                                    tables.stage_sin.data());
    const double* __restrict cw = tables.cos_table.data();
    const double* __restrict sw = tables.sin_table.data();
    const double* __restrict re_hi = cr + d;
    const double* __restrict im_hi = ci + d;
    const double inv_n = 1.0 / static_cast<double>(n);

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
        // Lag t of the correlation: the inverse's last stage, real part, scaled by 1/N.
        const double lag = (cr[t] + (cw[t] * re_hi[t] - sw[t] * im_hi[t])) * inv_n;
        double diff = (e0 + e) - (lag + lag);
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
