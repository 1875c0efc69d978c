// The production path of PitchDetector::estimate. It performs the same floating-point
// operations as estimate_reference, in the same order, so its results are bit-identical on
// finite input; it only avoids work whose result is never read and walks memory better:
// - both transforms work in the grouped layout (fft_kernels.hpp): real and imaginary parts of
//   four points share a cache line, which halves the memory streams of every pass,
// - the transform's permutation is folded into its first pass, four groups per vector,
// - the cross-spectrum is computed straight into the inverse transform's first pass,
// - the stages run block by block while a block fits the first-level cache,
// - of the inverse's last stage only the real part of the lags the search reads is formed,
//   inside the normalised difference loop, which stops once the search has its answer; the
//   stage before it runs in chunks just ahead of that loop, so it stops there too.

#include "dsp/fft_kernels.hpp"
#include "dsp/pitch_detector.hpp"
#include "dsp/simd4.hpp"

#include <cstdint>

namespace hummerlin::dsp {

namespace {

using fft_kernels::Twiddle;
using simd::Vec4;

// Points per block for the stages that run block by block: 1024 points of real and imaginary
// parts (16 KiB) plus their twiddles (at most 16 KiB) stay in the first-level cache together.
// Measured best among 512 .. 4096 for both frame sizes.
constexpr std::size_t STAGE_BLOCK = 1024;

// The first 64-byte boundary at or after p (the buffers hold LINE_SLACK spare doubles). A group
// of the grouped layout then fills exactly one cache line; at the allocator's 16-byte alignment
// most groups would straddle two lines and every pass would touch twice the lines.
double* line_aligned(double* p) noexcept {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    return p + ((64 - at % 64) % 64) / sizeof(double);
}

// The stages of size 2 and 4 on four groups of points at once: lane l of r[j], i[j] is point j
// of group l, in bit-reversed position order; t0 is twiddle entry 0, t1 entry N/4.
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
// In the grouped layout each group's real and imaginary parts fill one cache line.
[[gnu::always_inline]] inline void store_groups(Vec4 (&r)[4], Vec4 (&i)[4],
                                                const std::size_t* __restrict rev, std::size_t m,
                                                double* __restrict out) noexcept {
    simd::transpose(r[0], r[1], r[2], r[3]);
    simd::transpose(i[0], i[1], i[2], i[3]);
    for (std::size_t l = 0; l < 4; ++l) {
        double* group = out + fft_kernels::grouped(rev[m + l]);
        simd::store(group, r[l]);
        simd::store(group + 4, i[l]);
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
                          std::size_t n, double* __restrict out, Twiddle t0, Twiddle t1) noexcept {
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
        store_groups(r, i, rev, m, out);
        // n/16 iterations, D/2 = n/4 samples: four per iteration.
        e0 = add_energy(e0, x, j_energy);
        j_energy += 4;
    }
    return e0;
}

// Point (n - k) % n for k = k0 .. k0+3 (k0 a multiple of 4): the mirror bins of a packed
// spectrum in the grouped layout, `p` pointing at the real or imaginary part of group 0. Lane
// 0 of the group at (n - k0) % n, then lanes 3, 2, 1 of the group before n - k0.
[[gnu::always_inline]] inline Vec4 mirror(const double* __restrict p, std::size_t n,
                                          std::size_t k0) noexcept {
    // n is a power of two: the mask is the modulo without a division.
    const Vec4 first = simd::load(p + 2 * ((n - k0) & (n - 1)));
    const Vec4 rest = simd::load(p + 2 * (n - k0 - 4));
    return __builtin_shufflevector(first, rest, 0, 7, 6, 5);
}

// Cross-spectrum conj(A[k]) B[k] for k = k0 .. k0+3, separating A and B from the packed
// spectrum X in natural order: with X[k] = r + is and X[N-k] = u + iv,
//   re = ((r - u)(v - s) + (r + u)(s + v)) / 4,  im = ((r + u)(r - u) - (v - s)(s + v)) / -4,
// the imaginary part negated for the inverse transform (exact).
[[gnu::always_inline]] inline void cross_bins(const double* __restrict spectrum, std::size_t n,
                                              std::size_t k0, Vec4& out_re, Vec4& out_im) noexcept {
    const Vec4 r = simd::load(spectrum + 2 * k0);
    const Vec4 s = simd::load(spectrum + 2 * k0 + 4);
    const Vec4 u = mirror(spectrum, n, k0);
    const Vec4 v = mirror(spectrum + 4, n, k0);
    const Vec4 quarter = simd::broadcast(0.25);
    const Vec4 minus_quarter = simd::broadcast(-0.25);
    out_re = ((r - u) * (v - s) + (r + u) * (s + v)) * quarter;
    out_im = -(((r + u) * (r - u) - (v - s) * (s + v)) * minus_quarter);
}

// The inverse transform's input: the cross-spectrum, formed on the fly from the forward
// result and gathered into bit-reversed order, then the first two stages, like
// forward_first_pass. Continues the energy sum `e0` over samples D/2 .. D-1 and returns it.
HUMMERLIN_DSP_HOT
double inverse_first_pass(const double* __restrict spectrum, const std::size_t* __restrict rev,
                          std::size_t n, double* __restrict out, Twiddle t0, Twiddle t1,
                          const float* __restrict x, double e0) noexcept {
    const std::size_t half = n / 2;
    const std::size_t quarter = n / 4;
    std::size_t j_energy = quarter;
    for (std::size_t m = 0; m < quarter; m += 4) {
        Vec4 r[4], i[4];
        cross_bins(spectrum, n, m, r[0], i[0]);
        cross_bins(spectrum, n, m + half, r[1], i[1]);
        cross_bins(spectrum, n, m + quarter, r[2], i[2]);
        cross_bins(spectrum, n, m + half + quarter, r[3], i[3]);
        first_two(r, i, t0, t1);
        store_groups(r, i, rev, m, out);
        e0 = add_energy(e0, x, j_energy);
        j_energy += 4;
    }
    return e0;
}

// Lags the inverse's second-to-last stage (half-size N/4) is formed for at a time, as the
// lag search reaches them.
constexpr std::size_t TAIL_CHUNK = 64;

// The inverse's second-to-last stage, butterflies k .. k+count-1 (count a multiple of 4) of
// both halves. Lags t and t + N/4 of the correlation read these butterflies' real parts in the
// lower half and both parts in the upper half, so the stage runs lazily ahead of the lag
// search and stops where the search stops; the lower half's imaginary part is never read and
// is not formed. Same operations on the real parts as the full butterfly.
HUMMERLIN_DSP_HOT
void tail_stage(double* __restrict corr, std::size_t n, std::size_t k, std::size_t count,
                const double* __restrict cw, const double* __restrict sw) noexcept {
    double* __restrict lo_a = corr;
    double* __restrict lo_b = corr + 2 * (n / 4);
    double* __restrict hi_a = corr + n;
    double* __restrict hi_b = corr + n + 2 * (n / 4);
    for (std::size_t j = k; j < k + count; j += 4) {
        const std::size_t o = 2 * j;
        const Vec4 c = simd::load(cw + j), w = simd::load(sw + j);
        // Lower half, real part only.
        const Vec4 ra = simd::load(lo_a + o), rb = simd::load(lo_b + o);
        const Vec4 tr = c * rb - w * simd::load(lo_b + o + 4);
        simd::store(lo_b + o, ra - tr);
        simd::store(lo_a + o, ra + tr);
        // Upper half, whole butterfly.
        Vec4 ar = simd::load(hi_a + o), ai = simd::load(hi_a + o + 4);
        Vec4 br = simd::load(hi_b + o), bi = simd::load(hi_b + o + 4);
        fft_kernels::butterfly(ar, ai, br, bi, c, w);
        simd::store(hi_a + o, ar);
        simd::store(hi_a + o + 4, ai);
        simd::store(hi_b + o, br);
        simd::store(hi_b + o + 4, bi);
    }
}

} // namespace

PitchEstimate PitchDetector::estimate(const float* x) noexcept {
    if (max_lag_ <= min_lag_) {
        return {};
    }
    const std::size_t n = frame_size_;
    const std::size_t d = half_size_;
    if (n < 16) {
        return estimate_reference(x);
    }
    const std::size_t* rev = tables_.bit_reverse.data();
    double* spec = line_aligned(spectrum.data());
    double* corr = line_aligned(correlation.data());
    const Twiddle t0{tables_.cos_table[0], tables_.sin_table[0]};
    const Twiddle t1{tables_.cos_table[n / 4], tables_.sin_table[n / 4]};
    const double* stage_cos = tables_.stage_cos.data();
    const double* stage_sin = tables_.stage_sin.data();

    // Forward transform in `spectrum`; the inverse reads it and runs in `correlation`.
    double e0 = forward_first_pass(x, rev, n, spec, t0, t1);
    fft_kernels::run_stages_blocked_grouped(spec, n, 4, n / 2, STAGE_BLOCK, stage_cos, stage_sin);
    e0 = inverse_first_pass(spec, rev, n, corr, t0, t1, x, e0);
    fft_kernels::run_stages_blocked_grouped(corr, n, 4, n / 8, STAGE_BLOCK, stage_cos, stage_sin);
    const std::size_t quarter = n / 4;
    const std::size_t tail_chunk = quarter < TAIL_CHUNK ? quarter : TAIL_CHUNK;
    const double* tail_cos = stage_cos + quarter - 1;
    const double* tail_sin = stage_sin + quarter - 1;
    tail_stage(corr, n, 0, tail_chunk, tail_cos, tail_sin);
    std::size_t tail_ready = tail_chunk; // lags below this (and N/4 above) are formed
    const double* __restrict cw = tables_.cos_table.data();
    const double* __restrict sw = tables_.sin_table.data();
    const double* __restrict re_lo = corr;
    const double* __restrict re_hi = corr + 2 * d; // point d + t is at grouped(t) from here
    const double* __restrict im_hi = corr + 2 * d + 4;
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
    std::size_t best_tau = min_lag_;
    for (std::size_t t = 1; t < d; ++t) {
        const double x_in = static_cast<double>(x[d + t - 1]);
        const double x_out = static_cast<double>(x[t - 1]);
        e = e + (x_in * x_in - x_out * x_out);
        if (t == tail_ready && t < quarter) {
            tail_stage(corr, n, t, tail_chunk, tail_cos, tail_sin);
            tail_ready += tail_chunk;
        }
        // Lag t of the correlation: the inverse's last stage, real part, scaled by 1/N.
        const std::size_t g = fft_kernels::grouped(t);
        const double lag = (re_lo[g] + (cw[t] * re_hi[g] - sw[t] * im_hi[g])) * inv_n;
        double diff = (e0 + e) - (lag + lag);
        if (!(diff > 0.0)) {
            diff = 0.0;
        }
        total = total + diff;
        const double value = total != 0.0 ? (diff * static_cast<double>(t)) / total : 1.0;
        cm[t] = value;
        if (found) {
            if (tau < max_lag_ && value < cm[tau]) {
                tau = t;
                continue;
            }
            break;
        }
        if (t < min_lag_ || t > max_lag_) {
            continue;
        }
        if (value < threshold_) {
            found = true;
            tau = t;
            continue;
        }
        if (t == min_lag_) {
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
