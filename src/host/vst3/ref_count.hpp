#pragma once
// The reference count behind addRef/release of our VST3 objects. Hosts may add and drop
// references from any thread, so the count is atomic; it starts at 1 for the creator.

#include <atomic>
#include <cstdint>

namespace hummerlin::host::vst3 {

class RefCount {
public:
    std::uint32_t add() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    /// The count after dropping one; 0 means the caller deletes the object.
    std::uint32_t drop() noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<std::uint32_t> count_{1};
};

} // namespace hummerlin::host::vst3
