#pragma once
// The floating-point mode of the calling thread (MXCSR on x86-64) as a host sees it: its own
// before and after a call into a plug-in, and what its callbacks find while the plug-in runs.
// A host's objects note it in every callback the plug-in makes during processing, so a test
// sees whether the plug-in's processing ran with denormals flushed.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define HUMMERLIN_TEST_FLOAT_MODE 1
#endif

namespace hummerlin::tests {

inline constexpr std::uint32_t FLUSH_TO_ZERO = 0x8000;
inline constexpr std::uint32_t DENORMALS_ARE_ZERO = 0x0040;
inline constexpr std::uint32_t FLUSH_DENORMALS = FLUSH_TO_ZERO | DENORMALS_ARE_ZERO;

inline std::uint32_t float_mode() noexcept {
#if HUMMERLIN_TEST_FLOAT_MODE
    return _mm_getcsr();
#else
    return 0;
#endif
}

inline void set_float_mode([[maybe_unused]] std::uint32_t mode) noexcept {
#if HUMMERLIN_TEST_FLOAT_MODE
    _mm_setcsr(mode);
#endif
}

/// The host callbacks made since the last clear, and how many found flush-to-zero or
/// denormals-are-zero off.
struct FlushSeen {
    std::uint32_t calls = 0;
    std::uint32_t unflushed = 0;

    void note() noexcept {
        ++calls;
        unflushed += (float_mode() & FLUSH_DENORMALS) != FLUSH_DENORMALS ? 1 : 0;
    }
    FlushSeen& operator+=(const FlushSeen& o) noexcept {
        calls += o.calls;
        unflushed += o.unflushed;
        return *this;
    }
};

} // namespace hummerlin::tests
