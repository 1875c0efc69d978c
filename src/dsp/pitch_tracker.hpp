#pragma once
// PitchTracker: per-mode level meter, YIN pitch estimator and monophonic note state machine.
// Fed 512-sample mono hops; appends TrackerNote decisions. All memory is allocated at
// construction; reset() and process_hop() allocate nothing.

#include "dsp/note_history.hpp"
#include "dsp/pitch_detector.hpp"
#include "dsp/tracker_note.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hummerlin::dsp {

inline constexpr std::size_t HOP_SIZE = 512;

enum class TrackerMode { Melody, Bass };

/// Note-on velocity (30..122) of a note starting at `level_db` with the gate at `gate_db`:
/// the level range from the gate up to -8 dB maps linearly onto 30..122, at least 6 dB wide.
std::uint8_t velocity_for_level(float level_db, float gate_db) noexcept;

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

    /// Runs the note decisions alone on given analysis results, as the last step of a hop
    /// that measured `level` and estimated `estimate`: sets `level_db` and `pitch`, then
    /// appends 0..2 records. Lets callers drive the state machine without audio.
    void track_hop(float level, PitchEstimate estimate, TrackerNotes& out) noexcept;

    /// Which implementation of the frame analysis runs. Both give identical results; the
    /// reference is the plain transcription kept for tests and benchmarks.
    enum class AnalysisPath { Fast, Reference };
    void set_analysis_path(AnalysisPath path) noexcept { path_ = path; }
    AnalysisPath analysis_path() const noexcept { return path_; }

    // Read-only views for tests and diagnostics.
    TrackerMode mode() const noexcept { return mode_; }
    std::size_t frame_size() const noexcept { return detector_.frame_size; }
    std::size_t filled() const noexcept { return filled_; }
    std::int32_t current_note() const noexcept { return current_note_; }
    std::uint32_t unvoiced_hops() const noexcept { return unvoiced_hops_; }
    /// Confidence of the last hop's pitch estimate (0 when it had none).
    float confidence() const noexcept { return confidence_; }
    const PitchDetector& detector() const noexcept { return detector_; }
    std::size_t onset_history_size() const noexcept { return onset_history_.size(); }
    std::size_t candidates_size() const noexcept { return candidates_.size(); }
    const float* ring() const noexcept { return ring_.data(); }

    /// Value at position n/2 of `values[0..n)` sorted ascending (n = 2..16): the middle value,
    /// or the upper middle one for an even count.
    static float median(const float* values, std::size_t n) noexcept;

private:
    struct Candidate {
        float pitch = 0.0f;
        float confidence = 0.0f;
    };

    float measure_level() const noexcept;
    void track_notes(float confidence, TrackerNotes& out) noexcept;
    void start_note(float p, TrackerNotes& out) noexcept;
    std::size_t window() const noexcept;

    TrackerMode mode_;
    PitchDetector detector_;
    std::vector<float> ring_;
    std::size_t filled_ = 0;
    NoteHistory<float> onset_history_;
    NoteHistory<Candidate> candidates_;
    std::int32_t current_note_ = -1;
    std::uint32_t unvoiced_hops_ = 0;
    float confidence_ = 0.0f;
    AnalysisPath path_ = AnalysisPath::Fast;
};

} // namespace hummerlin::dsp
