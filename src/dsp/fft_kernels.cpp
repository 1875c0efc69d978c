#include "dsp/fft_kernels.hpp"

#include "dsp/simd4.hpp"

namespace hummerlin::dsp::fft_kernels {

namespace {

using simd::Vec4;

// One stage, four butterflies per step (half a multiple of 4): the butterflies of lanes
// k .. k+3 read one line per side.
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

// Stages of half-size h and 2h in one pass over blocks of 4h points, four k per step. For
// k < h the points p0..p3 = s+k, s+k+h, s+k+2h, s+k+3h meet: first (p0,p1) and (p2,p3) with
// the h-stage twiddle k, then (p0,p2) with 2h-stage twiddle k and (p1,p3) with twiddle k+h.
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

// The stages with half-sizes from_half .. to_half, two per pass: with the real and imaginary
// parts in one stream a pass never runs out of cache ways, and a pair saves a full trip
// through memory.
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
