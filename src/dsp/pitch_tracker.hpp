#pragma once
// PitchTracker: per-mode level meter, YIN pitch estimator and monophonic note state machine.
// Fed 512-sample mono hops; appends TrackerNote decisions. All memory is allocated at
// construction; reset() and process_hop() allocate nothing.

#include "dsp/tracker_note.hpp"

#include <cstddef>
#include <cstdint>

namespace hummerlin::dsp {

inline constexpr std::size_t HOP_SIZE = 512;

enum class TrackerMode { Melody, Bass };

class PitchTracker {
public:
    PitchTracker(TrackerMode mode, float sample_rate);

    /// Forgets audio history and note state; keeps settings, tables and buffers.
    void reset() noexcept;

    /// Analyses one hop of HOP_SIZE mono samples and appends 0..2 records to `out`.
    void process_hop(const float* hop, TrackerNotes& out) noexcept;

    // Settings, written by the processor before every block.
    float gate_db = -45.0f;
    float split_cents = 80.0f;
    float min_confidence = 0.5f;
    std::size_t settle_hops = 3;
    std::uint32_t release_hops = 5;

    // Constant: hop duration in ms (512000 / sample rate, single precision).
    float ms_per_hop = 0.0f;

    // Outputs of the last hop.
    float level_db = -120.0f;
    float pitch = 0.0f;

    // (implementation members follow; see pitch_tracker.cpp)
};

} // namespace hummerlin::dsp
