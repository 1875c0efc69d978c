#pragma once
// VST3 passes some records by reference, yet a host written in C may hand a null pointer
// there. The compiler may assume a reference is bound, so the address is hidden from the
// optimiser before it is compared.

#include <cstdint>
#include <memory>

namespace hummerlin::host::vst3 {

template <typename T> bool is_null_ref(T& ref) noexcept {
    auto address = reinterpret_cast<std::uintptr_t>(std::addressof(ref));
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+r"(address));
#endif
    return address == 0;
}

} // namespace hummerlin::host::vst3
