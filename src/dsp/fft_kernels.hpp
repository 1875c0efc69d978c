#pragma once
// Butterfly kernels of the pitch analysis's fast path. Every butterfly, whatever
// the kernel, computes
//   tr = c*re[b] - w*im[b]; ti = c*im[b] + w*re[b];
//   re[b] = re[a] - tr; im[b] = im[a] - ti; re[a] = re[a] + tr; im[a] = im[a] + ti
// with the twiddle (c, w) the plain transform would use, so results match it bit for bit.
// Butterflies within one stage are independent; the kernels only regroup them (two stages
// per pass, contiguous twiddles) so the compiler can vectorise and data stays in cache.

#include <cstddef>

// Extra AVX2 copies of the hot loops on x86-64 ELF targets, picked at load time. AVX2 adds
// no fused multiply-add (that is FMA, not enabled here, and contraction is off), so every
// copy computes the same bits. Not under ThreadSanitizer: the load-time resolver runs before
// its runtime is set up, and its instrumented entry crashes the program before main.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && !defined(__clang__) &&         \
    !defined(__SANITIZE_THREAD__)
#define HUMMERLIN_DSP_HOT __attribute__((target_clones("avx2", "default")))
#else
#define HUMMERLIN_DSP_HOT
#endif

namespace hummerlin::dsp::fft_kernels {

struct Twiddle {
    double c;
    double w;
};

/// One butterfly on (ra, ia) / (rb, ib) held in registers; T is double, or a vector of
/// doubles for several independent butterflies at once.
template <class T>
[[gnu::always_inline]] inline void butterfly(T& ra, T& ia, T& rb, T& ib, T c, T w) {
    const T tr = c * rb - w * ib;
    const T ti = c * ib + w * rb;
    rb = ra - tr;
    ib = ia - ti;
    ra = ra + tr;
    ia = ia + ti;
}

// The grouped layout: points in groups of four, group g holding the real parts of points
// 4g .. 4g+3 in doubles [8g, 8g + 4) and their imaginary parts in [8g + 4, 8g + 8). Real and
// imaginary parts of a vector of butterflies share one cache line, so a pass has half the
// memory streams of the split layout, and scattered group writes fill whole lines.

/// Offset of point i's real part in the grouped layout (its imaginary part is 4 further).
[[gnu::always_inline]] inline constexpr std::size_t grouped(std::size_t i) noexcept {
    return i + (i & ~std::size_t{3});
}

/// Runs the stages with half-sizes `from_half`, 2 from_half, ... up to and including
/// `to_half` (powers of two, from_half >= 4) over n points in the grouped layout.
/// `stage_cos`/`stage_sin` hold each stage's twiddles at offset half - 1. Every stage whose
/// butterflies stay inside one block of `block` points (a power of two) runs block by block,
/// so a block goes through all of them while it sits in the first-level cache; the larger
/// stages then run over all n points. Butterflies of one stage are independent of each other,
/// and each one still sees its inputs after exactly the same earlier stages, so the order
/// changes no result.
void run_stages_blocked_grouped(double* p, std::size_t n, std::size_t from_half,
                                std::size_t to_half, std::size_t block, const double* stage_cos,
                                const double* stage_sin) noexcept;

} // namespace hummerlin::dsp::fft_kernels
