#pragma once
// Parameter values handed from one host thread to another without a lock.

#include "lib/parameter_specs.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace hummerlin::tests {

/// Parameter values posted by one thread and taken by another (a host's automation lane, or
/// the values a host's gesture handler received), one slot per parameter. Lock-free; the
/// taker sees the latest value of every slot that was posted since it last looked.
class ParamMailbox {
public:
    static constexpr std::size_t SLOTS = lib::PARAM_COUNT;
    void post(std::size_t slot, double value) noexcept {
        values_[slot].store(value, std::memory_order_relaxed);
        seq_[slot].fetch_add(1, std::memory_order_release);
    }
    /// Consumer side (one thread): f(slot, value) for every slot posted since the last take.
    template <typename F> void take(F&& f) noexcept {
        for (std::size_t i = 0; i < SLOTS; ++i) {
            const std::uint32_t s = seq_[i].load(std::memory_order_acquire);
            if (s != seen_[i]) {
                seen_[i] = s;
                f(i, values_[i].load(std::memory_order_relaxed));
            }
        }
    }

private:
    std::array<std::atomic<double>, SLOTS> values_{};
    std::array<std::atomic<std::uint32_t>, SLOTS> seq_{};
    std::array<std::uint32_t, SLOTS> seen_{};
};

} // namespace hummerlin::tests
