#pragma once
// NoteTracker: the monophonic note state machine. From one hop's level and pitch estimate and
// the detection settings it decides whether a note starts, changes, is sung again or ends, and
// appends those decisions as TrackerNote records. Pure and allocation-free: it can be driven
// hop by hop without audio.

#include "dsp/engine.hpp"
#include "dsp/note_history.hpp"
#include "dsp/pitch_estimate.hpp"
#include "dsp/tracker_note.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace hummerlin::dsp {

/// Confidence an estimate needs to count as voiced: `min_confidence` to start a note, less
/// (down to a floor) to hold one that sounds, so a note rides through a breathy moment.
inline float required_confidence(bool sounding, float min_confidence) noexcept {
    constexpr float HOLD_CONFIDENCE_DROP = 0.2f;
    constexpr float HOLD_CONFIDENCE_FLOOR = 0.15f;
    return sounding ? std::max(min_confidence - HOLD_CONFIDENCE_DROP, HOLD_CONFIDENCE_FLOOR)
                    : min_confidence;
}

/// Note-on velocity (30..122) of a note starting at `level_db` with the gate at `gate_db`:
/// the level range from the gate up to -8 dB maps linearly onto 30..122, at least 6 dB wide.
std::uint8_t velocity_for_level(float level_db, float gate_db) noexcept;

/// Whether a hop counts as voice: a pitch, above the gate, at least as sure as `required`.
inline bool is_voiced(float pitch, float level_db, float gate_db, float confidence,
                      float required) noexcept {
    return pitch > 0.0f && level_db >= gate_db && confidence >= required;
}

class NoteTracker {
public:
    /// Idle: no current note, histories empty.
    void reset() noexcept;

    /// One hop's decisions: appends nothing, a note-on, a note-off, or a note-off followed by
    /// a note-on.
    void step(float level_db, const PitchEstimate& estimate, const NoteSettings& settings,
              TrackerNotes& out) noexcept;

    /// Note started and not yet ended (before the octave shift), or -1.
    std::int32_t current_note() const noexcept { return current_note_; }
    std::uint32_t unvoiced_hops() const noexcept { return unvoiced_hops_; }
    std::size_t onset_history_size() const noexcept { return onset_history_.size(); }
    std::size_t candidates_size() const noexcept { return candidates_.size(); }

    /// Value at position n/2 of `values[0..n)` sorted ascending (n = 2..16): the middle value,
    /// or the upper middle one for an even count.
    static float median(const float* values, std::size_t n) noexcept;

private:
    struct Candidate {
        float pitch = 0.0f;
        float confidence = 0.0f;
    };

    void start_note(float p, float level_db, float gate_db, TrackerNotes& out) noexcept;

    NoteHistory<float> onset_history_;
    NoteHistory<Candidate> candidates_;
    std::int32_t current_note_ = -1;
    std::uint32_t unvoiced_hops_ = 0;
};

} // namespace hummerlin::dsp
