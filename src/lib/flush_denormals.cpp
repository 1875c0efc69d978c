/*
 * Saves the SSE control word on entry, turns on both flush bits and puts the word back on exit; on
 * other processors the scope does nothing.
 */
#include "lib/flush_denormals.hpp"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <xmmintrin.h>
#define HUMMERLIN_HAS_MXCSR 1
#endif

namespace hummerlin::lib {
namespace {

#if HUMMERLIN_HAS_MXCSR
constexpr unsigned FLUSH_BITS = 0x8000u | 0x0040u; // flush-to-zero, denormals-are-zero
#endif

} // namespace

ScopedFlushDenormals::ScopedFlushDenormals() noexcept : previous_(0) {
#if HUMMERLIN_HAS_MXCSR
    previous_ = _mm_getcsr();
    if ((previous_ & FLUSH_BITS) != FLUSH_BITS) {
        _mm_setcsr(previous_ | FLUSH_BITS);
    }
#endif
}

ScopedFlushDenormals::~ScopedFlushDenormals() {
#if HUMMERLIN_HAS_MXCSR
    // Mirrors the constructor's test: a nested scope that changed nothing also restores nothing.
    if ((previous_ & FLUSH_BITS) != FLUSH_BITS) {
        _mm_setcsr(previous_);
    }
#endif
}

} // namespace hummerlin::lib
