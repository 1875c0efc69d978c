#pragma once
// Four doubles as one value, for kernels that run the same scalar operation on four
// independent elements at once. Arithmetic on Vec4 is element by element with the plain
// operators (+, -, *), so each lane rounds exactly like the scalar code (no fused
// multiply-add: contraction is off for this library). The compiler maps it onto one AVX
// register or two SSE2 registers, depending on the function's target.

#include <cstring>

#if !defined(__GNUC__)
#error "Vec4 relies on the GCC/Clang vector extension"
#endif

namespace hummerlin::dsp::simd {

typedef double Vec4 __attribute__((vector_size(32)));
typedef long long Index4 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Vec4 load(const double* p) noexcept {
    Vec4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store(double* p, Vec4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

/// Four floats widened to double (exact).
[[gnu::always_inline]] inline Vec4 load_widened(const float* p) noexcept {
    return Vec4{static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                static_cast<double>(p[3])};
}

[[gnu::always_inline]] inline Vec4 broadcast(double x) noexcept {
    return Vec4{x, x, x, x};
}

/// p[3], p[2], p[1], p[0].
[[gnu::always_inline]] inline Vec4 load_reversed(const double* p) noexcept {
    const Vec4 v = load(p);
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

/// Transposes the 4x4 matrix whose rows are a, b, c, d.
[[gnu::always_inline]] inline void transpose(Vec4& a, Vec4& b, Vec4& c, Vec4& d) noexcept {
    const Vec4 ab_even = __builtin_shufflevector(a, b, 0, 4, 2, 6);
    const Vec4 ab_odd = __builtin_shufflevector(a, b, 1, 5, 3, 7);
    const Vec4 cd_even = __builtin_shufflevector(c, d, 0, 4, 2, 6);
    const Vec4 cd_odd = __builtin_shufflevector(c, d, 1, 5, 3, 7);
    a = __builtin_shufflevector(ab_even, cd_even, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab_odd, cd_odd, 0, 1, 4, 5);
    c = __builtin_shufflevector(ab_even, cd_even, 2, 3, 6, 7);
    d = __builtin_shufflevector(ab_odd, cd_odd, 2, 3, 6, 7);
}

} // namespace hummerlin::dsp::simd
