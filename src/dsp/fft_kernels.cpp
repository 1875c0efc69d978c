#include "dsp/fft_kernels.hpp"

#include "dsp/simd4.hpp"

namespace hummerlin::dsp::fft_kernels {

namespace {

// Stage pairs stop at this half-size: above it the eight data streams of a pair pass sit a
// multiple of 4 KiB apart and fight over the same cache sets, and single stages run faster.
constexpr std::size_t PAIR_MAX_HALF = 64;

using simd::Vec4;

// One stage, four butterflies per step (half a multiple of 4): lanes k .. k+3 of a block.
HUMMERLIN_DSP_HOT
void stage_vec(double* __restrict re, double* __restrict im, std::size_t n, std::size_t half,
               const double* __restrict cw, const double* __restrict sw) noexcept {
    for (std::size_t s = 0; s < n; s += 2 * half) {
        double* __restrict ra = re + s;
        double* __restrict ia = im + s;
        double* __restrict rb = re + s + half;
        double* __restrict ib = im + s + half;
        for (std::size_t k = 0; k < half; k += 4) {
            Vec4 ar = simd::load(ra + k), ai = simd::load(ia + k);
            Vec4 br = simd::load(rb + k), bi = simd::load(ib + k);
            butterfly(ar, ai, br, bi, simd::load(cw + k), simd::load(sw + k));
            simd::store(ra + k, ar);
            simd::store(ia + k, ai);
            simd::store(rb + k, br);
            simd::store(ib + k, bi);
        }
    }
}

HUMMERLIN_DSP_HOT
void stage(double* __restrict re, double* __restrict im, std::size_t n, std::size_t half,
           const double* __restrict cw, const double* __restrict sw) noexcept {
    for (std::size_t s = 0; s < n; s += 2 * half) {
        double* __restrict ra = re + s;
        double* __restrict ia = im + s;
        double* __restrict rb = re + s + half;
        double* __restrict ib = im + s + half;
        for (std::size_t k = 0; k < half; ++k) {
            const double c = cw[k];
            const double w = sw[k];
            const double tr = c * rb[k] - w * ib[k];
            const double ti = c * ib[k] + w * rb[k];
            rb[k] = ra[k] - tr;
            ib[k] = ia[k] - ti;
            ra[k] = ra[k] + tr;
            ia[k] = ia[k] + ti;
        }
    }
}

// The inner loop of stage_pair for one block, with every stream a separate restrict pointer
// so the compiler can vectorise over k.
inline void pair_block(double* __restrict r0, double* __restrict i0, double* __restrict r1,
                       double* __restrict i1, double* __restrict r2, double* __restrict i2,
                       double* __restrict r3, double* __restrict i3, std::size_t h,
                       const double* __restrict c1, const double* __restrict s1,
                       const double* __restrict c2a, const double* __restrict s2a,
                       const double* __restrict c2b, const double* __restrict s2b) noexcept {
    for (std::size_t k = 0; k < h; ++k) {
        double a_r = r0[k], a_i = i0[k];
        double b_r = r1[k], b_i = i1[k];
        double c_r = r2[k], c_i = i2[k];
        double d_r = r3[k], d_i = i3[k];
        const double cw = c1[k];
        const double sw = s1[k];
        butterfly(a_r, a_i, b_r, b_i, cw, sw);
        butterfly(c_r, c_i, d_r, d_i, cw, sw);
        butterfly(a_r, a_i, c_r, c_i, c2a[k], s2a[k]);
        butterfly(b_r, b_i, d_r, d_i, c2b[k], s2b[k]);
        r0[k] = a_r;
        i0[k] = a_i;
        r1[k] = b_r;
        i1[k] = b_i;
        r2[k] = c_r;
        i2[k] = c_i;
        r3[k] = d_r;
        i3[k] = d_i;
    }
}

// stage_pair for h a multiple of 4, four k per step.
HUMMERLIN_DSP_HOT
void stage_pair_vec(double* re, double* im, std::size_t n, std::size_t h, const double* c1,
                    const double* s1, const double* c2, const double* s2) noexcept {
    for (std::size_t s = 0; s < n; s += 4 * h) {
        double* __restrict r = re + s;
        double* __restrict i = im + s;
        for (std::size_t k = 0; k < h; k += 4) {
            Vec4 a_r = simd::load(r + k), a_i = simd::load(i + k);
            Vec4 b_r = simd::load(r + k + h), b_i = simd::load(i + k + h);
            Vec4 c_r = simd::load(r + k + 2 * h), c_i = simd::load(i + k + 2 * h);
            Vec4 d_r = simd::load(r + k + 3 * h), d_i = simd::load(i + k + 3 * h);
            const Vec4 cw = simd::load(c1 + k);
            const Vec4 sw = simd::load(s1 + k);
            butterfly(a_r, a_i, b_r, b_i, cw, sw);
            butterfly(c_r, c_i, d_r, d_i, cw, sw);
            butterfly(a_r, a_i, c_r, c_i, simd::load(c2 + k), simd::load(s2 + k));
            butterfly(b_r, b_i, d_r, d_i, simd::load(c2 + h + k), simd::load(s2 + h + k));
            simd::store(r + k, a_r);
            simd::store(i + k, a_i);
            simd::store(r + k + h, b_r);
            simd::store(i + k + h, b_i);
            simd::store(r + k + 2 * h, c_r);
            simd::store(i + k + 2 * h, c_i);
            simd::store(r + k + 3 * h, d_r);
            simd::store(i + k + 3 * h, d_i);
        }
    }
}

// Stages of half-size h and 2h in one pass over blocks of 4h points. For k < h the points
// p0..p3 = s+k, s+k+h, s+k+2h, s+k+3h meet: first (p0,p1) and (p2,p3) with the h-stage
// twiddle k, then (p0,p2) with 2h-stage twiddle k and (p1,p3) with twiddle k+h.
HUMMERLIN_DSP_HOT
void stage_pair(double* re, double* im, std::size_t n, std::size_t h, const double* c1,
                const double* s1, const double* c2, const double* s2) noexcept {
    for (std::size_t s = 0; s < n; s += 4 * h) {
        pair_block(re + s, im + s, re + s + h, im + s + h, re + s + 2 * h, im + s + 2 * h,
                   re + s + 3 * h, im + s + 3 * h, h, c1, s1, c2, s2, c2 + h, s2 + h);
    }
}

// stage_vec on the grouped layout: the butterflies of lanes k .. k+3 read one line per side.
HUMMERLIN_DSP_HOT
void stage_grouped(double* __restrict p, std::size_t n, std::size_t half,
                   const double* __restrict cw, const double* __restrict sw) noexcept {
    for (std::size_t s = 0; s < n; s += 2 * half) {
        double* __restrict a = p + 2 * s;
        double* __restrict b = p + 2 * (s + half);
        for (std::size_t k = 0; k < half; k += 4) {
            Vec4 ar = simd::load(a + 2 * k), ai = simd::load(a + 2 * k + 4);
            Vec4 br = simd::load(b + 2 * k), bi = simd::load(b + 2 * k + 4);
            butterfly(ar, ai, br, bi, simd::load(cw + k), simd::load(sw + k));
            simd::store(a + 2 * k, ar);
            simd::store(a + 2 * k + 4, ai);
            simd::store(b + 2 * k, br);
            simd::store(b + 2 * k + 4, bi);
        }
    }
}

// stage_pair_vec on the grouped layout: four streams instead of eight.
HUMMERLIN_DSP_HOT
void stage_pair_grouped(double* __restrict p, std::size_t n, std::size_t h,
                        const double* __restrict c1, const double* __restrict s1,
                        const double* __restrict c2, const double* __restrict s2) noexcept {
    for (std::size_t s = 0; s < n; s += 4 * h) {
        double* __restrict q0 = p + 2 * s;
        double* __restrict q1 = q0 + 2 * h;
        double* __restrict q2 = q0 + 4 * h;
        double* __restrict q3 = q0 + 6 * h;
        for (std::size_t k = 0; k < h; k += 4) {
            const std::size_t o = 2 * k;
            Vec4 a_r = simd::load(q0 + o), a_i = simd::load(q0 + o + 4);
            Vec4 b_r = simd::load(q1 + o), b_i = simd::load(q1 + o + 4);
            Vec4 c_r = simd::load(q2 + o), c_i = simd::load(q2 + o + 4);
            Vec4 d_r = simd::load(q3 + o), d_i = simd::load(q3 + o + 4);
            const Vec4 cw = simd::load(c1 + k);
            const Vec4 sw = simd::load(s1 + k);
            butterfly(a_r, a_i, b_r, b_i, cw, sw);
            butterfly(c_r, c_i, d_r, d_i, cw, sw);
            butterfly(a_r, a_i, c_r, c_i, simd::load(c2 + k), simd::load(s2 + k));
            butterfly(b_r, b_i, d_r, d_i, simd::load(c2 + h + k), simd::load(s2 + h + k));
            simd::store(q0 + o, a_r);
            simd::store(q0 + o + 4, a_i);
            simd::store(q1 + o, b_r);
            simd::store(q1 + o + 4, b_i);
            simd::store(q2 + o, c_r);
            simd::store(q2 + o + 4, c_i);
            simd::store(q3 + o, d_r);
            simd::store(q3 + o + 4, d_i);
        }
    }
}

// run_stages on the grouped layout. Pairs run at every size here: with four streams per pass
// the pass no longer runs out of cache ways, and a pair saves a full trip through memory.
void run_stages_grouped(double* p, std::size_t n, std::size_t from_half, std::size_t to_half,
                        const double* stage_cos, const double* stage_sin) noexcept {
    std::size_t h = from_half;
    while (h <= to_half && 2 * h <= n) {
        if (2 * h <= to_half && 4 * h <= n) {
            stage_pair_grouped(p, n, h, stage_cos + h - 1, stage_sin + h - 1, stage_cos + 2 * h - 1,
                               stage_sin + 2 * h - 1);
            h *= 4;
        } else {
            stage_grouped(p, n, h, stage_cos + h - 1, stage_sin + h - 1);
            h *= 2;
        }
    }
}

} // namespace

void run_stages(double* re, double* im, std::size_t n, std::size_t from_half, std::size_t to_half,
                const double* stage_cos, const double* stage_sin) noexcept {
    std::size_t h = from_half;
    while (h <= to_half && 2 * h <= n) {
        if (2 * h <= to_half && 4 * h <= n && h <= PAIR_MAX_HALF) {
            (h % 4 == 0 ? stage_pair_vec : stage_pair)(re, im, n, h, stage_cos + h - 1,
                                                       stage_sin + h - 1, stage_cos + 2 * h - 1,
                                                       stage_sin + 2 * h - 1);
            h *= 4;
        } else {
            (h % 4 == 0 ? stage_vec : stage)(re, im, n, h, stage_cos + h - 1, stage_sin + h - 1);
            h *= 2;
        }
    }
}

void run_stages_blocked(double* re, double* im, std::size_t n, std::size_t from_half,
                        std::size_t to_half, std::size_t block, const double* stage_cos,
                        const double* stage_sin) noexcept {
    block = block < n ? block : n;
    // Largest half-size whose butterflies stay within one block.
    const std::size_t inner_to = to_half < block / 2 ? to_half : block / 2;
    std::size_t h = from_half;
    if (h <= inner_to) {
        for (std::size_t s = 0; s < n; s += block) {
            run_stages(re + s, im + s, block, from_half, inner_to, stage_cos, stage_sin);
        }
        while (h <= inner_to) {
            h *= 2;
        }
    }
    if (h <= to_half) {
        run_stages(re, im, n, h, to_half, stage_cos, stage_sin);
    }
}

} // namespace hummerlin::dsp::fft_kernels

namespace hummerlin::dsp::fft_kernels {

void run_stages_blocked_grouped(double* p, std::size_t n, std::size_t from_half,
                                std::size_t to_half, std::size_t block, const double* stage_cos,
                                const double* stage_sin) noexcept {
    block = block < n ? block : n;
    const std::size_t inner_to = to_half < block / 2 ? to_half : block / 2;
    std::size_t h = from_half;
    if (h <= inner_to) {
        for (std::size_t s = 0; s < n; s += block) {
            run_stages_grouped(p + 2 * s, block, from_half, inner_to, stage_cos, stage_sin);
        }
        while (h <= inner_to) {
            h *= 2;
        }
    }
    if (h <= to_half) {
        run_stages_grouped(p, n, h, to_half, stage_cos, stage_sin);
    }
}

} // namespace hummerlin::dsp::fft_kernels
