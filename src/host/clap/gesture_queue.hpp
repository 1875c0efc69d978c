#pragma once
// The editor's parameter gestures on their way to a CLAP host: a bounded single-producer,
// single-consumer queue. The editor (GUI thread) pushes; the processing call or a params flush
// (whichever thread the host runs them on, never both at once) pops. No locks, no allocation.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace hummerlin::host::clap {

enum class GestureKind : std::uint8_t { Begin, Value, End };

struct GestureEvent {
    GestureKind kind = GestureKind::Begin;
    std::uint32_t param_id = 0;
    double value = 0.0; // CLAP value (normalised x max) for Value
};

class GestureQueue {
public:
    static constexpr std::size_t CAPACITY = 2048;

    /// Producer side. False (and the event is dropped) when the queue is full.
    bool push(const GestureEvent& e) noexcept {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) >= CAPACITY) {
            return false;
        }
        slots_[head % CAPACITY] = e;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    /// Consumer side: the oldest event, or nothing when the queue is empty.
    std::optional<GestureEvent> pop() noexcept {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        const GestureEvent e = slots_[tail % CAPACITY];
        tail_.store(tail + 1, std::memory_order_release);
        return e;
    }

private:
    std::array<GestureEvent, CAPACITY> slots_{};
    // head_: written by the producer only; tail_: written by the consumer only. Each side
    // publishes its slot with release and reads the other's index with acquire.
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace hummerlin::host::clap
