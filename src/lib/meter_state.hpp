#pragma once
// MeterState: what the audio thread hears, published after every hop for the editor.
// Three independent relaxed atomic cells written only by Processor::process (audio thread) and
// read by the editor (GUI thread); they are not one snapshot.

#include <atomic>
#include <cstdint>

namespace hummerlin::lib {

struct MeterSnapshot {
    float level_db = -120.0f;
    float pitch = 0.0f;
    std::int32_t note = -1;
};

struct MeterState {
    std::atomic<float> level_db{-120.0f}; // dBFS of the last analysed hop, floor -120
    std::atomic<float> pitch{0.0f};       // fractional MIDI note, 0 = no pitch
    std::atomic<std::int32_t> note{-1};   // note being sent (after octave shift), -1 = none

    MeterSnapshot snapshot() const noexcept {
        return {level_db.load(std::memory_order_relaxed), pitch.load(std::memory_order_relaxed),
                note.load(std::memory_order_relaxed)};
    }
};
static_assert(std::atomic<float>::is_always_lock_free);

} // namespace hummerlin::lib
