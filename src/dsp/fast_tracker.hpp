#pragma once
// FastTracker: the "Fast response" method. Short hops (about 2.7 ms), a YIN estimate of only
// the newest few milliseconds, taken at a rate lowered to what the mode's pitch range needs,
// and note decisions that start a note once a few estimates agree. It offers the processor
// the same settings and outputs as PitchTracker. All memory is allocated at construction;
// reset() and process_hop() allocate nothing.

#include "dsp/fast_downsampler.hpp"
#include "dsp/fast_note_tracker.hpp"
#include "dsp/highpass.hpp"
#include "dsp/newest_window_yin.hpp"
#include "dsp/pitch_tracker.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hummerlin::dsp {

class FastTracker {
public:
    FastTracker(TrackerMode mode, float sample_rate);

    void reset() noexcept;

    /// Analyses one hop of hop_size() mono samples and appends 0..2 records to `out`.
    void process_hop(const float* hop, TrackerNotes& out) noexcept;

    /// Input samples per hop (MIN_HOP_SIZE .. HOP_SIZE).
    std::size_t hop_size() const noexcept { return hop_size_; }
    std::size_t hearing_delay() const noexcept { return hearing_delay_; }
    static std::size_t hop_size_for(TrackerMode mode, float sample_rate) noexcept;
    /// Input samples a sound goes on being heard after it stopped: the stretch the level and
    /// the estimate describe, and the downsampling filter's delay.
    static std::size_t hearing_delay_for(TrackerMode mode, float sample_rate) noexcept;

    // Settings, written by the processor before every block (hops are this tracker's).
    float gate_db = DEFAULT_NOTE_SETTINGS.gate_db;
    float split_cents = DEFAULT_NOTE_SETTINGS.split_cents;
    float min_confidence = DEFAULT_NOTE_SETTINGS.min_confidence;
    std::size_t settle_hops = DEFAULT_NOTE_SETTINGS.settle_hops;
    std::uint32_t release_hops = DEFAULT_NOTE_SETTINGS.release_hops;

    // Constant: hop duration in ms.
    float ms_per_hop = 0.0f;

    // Outputs of the last hop.
    float level_db = -120.0f;
    float pitch = 0.0f;

    TrackerMode mode() const noexcept { return mode_; }
    float confidence() const noexcept { return confidence_; }
    std::int32_t current_note() const noexcept { return notes_.current_note(); }
    const NewestWindowYin& detector() const noexcept { return yin_; }

private:
    float measure_level() const noexcept;

    TrackerMode mode_;
    std::size_t hop_size_;
    std::size_t hearing_delay_;
    FastDownsampler down_;
    Highpass highpass_;
    NewestWindowYin yin_;
    std::vector<float> history_; // downsampled, oldest first, yin_.history_size() long
    std::vector<float> scratch_; // one hop, downsampled
    std::size_t filled_ = 0;
    FastNoteTracker::Timing timing_;
    FastNoteTracker notes_;
    float confidence_ = 0.0f;
};

} // namespace hummerlin::dsp
