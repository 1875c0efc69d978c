#pragma once
// FastNoteTracker: the note decisions of the fast tracker, made on short hops. A note starts
// as soon as a few consecutive estimates agree (onset_hops), a legato change needs the new
// pitch held for the settle time with the old note given up by more than the split distance
// (so glides and in-between pitches do not come out as notes), a gap followed by the same
// pitch or a sudden rise in level sings the note again, and a note ends after the release
// time of unvoiced hops. Runs are summarised by their range and sum rather than kept, so any
// settle time fits in fixed storage.

#include "dsp/note_tracker.hpp"
#include "dsp/pitch_estimate.hpp"
#include "dsp/tracker_note.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hummerlin::dsp {

class FastNoteTracker {
public:
    void reset() noexcept;

    /// The tracker's own timing, in its hops.
    struct Timing {
        std::size_t onset_hops = 3;         // agreeing hops that start a note, at least
        std::uint32_t rearticulate_gap = 4; // unvoiced hops, then the same pitch: sung again
        float ms_per_hop = 2.7f;
        float low_pitch = 0.0f; // below it, runs span more periods (rumble reaches up there)
    };

    /// One hop's decisions, as NoteTracker::step.
    void step(float level_db, const PitchEstimate& estimate, const NoteSettings& settings,
              const Timing& timing, TrackerNotes& out) noexcept;

    std::int32_t current_note() const noexcept { return current_note_; }
    std::uint32_t unvoiced_hops() const noexcept { return unvoiced_hops_; }

private:
    /// Consecutive agreeing pitches: their count, range and sums.
    struct Run {
        std::size_t count = 0;
        float lo = 0.0f;
        float hi = 0.0f;
        float sum = 0.0f;
        float confidence_sum = 0.0f;
        void clear() noexcept { count = 0; }
        /// Adds `p`; a pitch that would stretch the run past `spread` starts a new one.
        void add(float p, float confidence, float spread) noexcept;
        float mean() const noexcept;
    };

    void start_note(float p, float level_db, float gate_db, TrackerNotes& out) noexcept;
    /// Keeps the note's peak level and the lowest level since; a new peak counts only while
    /// no dip came before it, so a rise after a dip is seen as an attack.
    void follow_level(float level_db) noexcept;
    /// Whether the level fell `db` below the note's peak and has risen `db` again.
    bool dipped_and_rose(float db, float level_db) const noexcept;

    Run onset_;
    Run change_;
    std::int32_t current_note_ = -1;
    std::uint32_t unvoiced_hops_ = 0;
    float peak_db_ = -120.0f; // the sounding note's peak level
    float dip_db_ = -120.0f;  // the lowest level after that peak
    std::array<float, 4> levels_{-120.0f, -120.0f, -120.0f, -120.0f}; // the last hops' levels
    std::size_t next_level_ = 0; // the oldest of them, overwritten next
};

} // namespace hummerlin::dsp
