#pragma once
// PitchTracker: per-mode level meter and YIN pitch estimator feeding the note state machine
// (NoteTracker). Fed 512-sample mono hops; appends TrackerNote decisions. All memory is
// allocated at construction; reset() and process_hop() allocate nothing.

#include "dsp/note_tracker.hpp"
#include "dsp/pitch_detector.hpp"
#include "dsp/tracker_note.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hummerlin::dsp {

class PitchTracker {
public:
    PitchTracker(TrackerMode mode, float sample_rate);

    /// Forgets audio history and note state; keeps settings, tables and buffers.
    void reset() noexcept;

    /// Analyses one hop of HOP_SIZE mono samples and appends 0..2 records to `out`.
    void process_hop(const float* hop, TrackerNotes& out) noexcept;

    // Settings, written by the processor before every block.
    float gate_db = DEFAULT_NOTE_SETTINGS.gate_db;
    float split_cents = DEFAULT_NOTE_SETTINGS.split_cents;
    float min_confidence = DEFAULT_NOTE_SETTINGS.min_confidence;
    std::size_t settle_hops = DEFAULT_NOTE_SETTINGS.settle_hops;
    std::uint32_t release_hops = DEFAULT_NOTE_SETTINGS.release_hops;

    // Constant: hop duration in ms (hop_ms of the sample rate).
    float ms_per_hop = 0.0f;

    // Outputs of the last hop.
    float level_db = -120.0f;
    float pitch = 0.0f;

    /// Which implementation of the frame analysis runs. Both give identical results; the
    /// reference is the plain transcription kept for tests and benchmarks.
    enum class AnalysisPath { Fast, Reference };
    void set_analysis_path(AnalysisPath path) noexcept { path_ = path; }
    AnalysisPath analysis_path() const noexcept { return path_; }

    // Read-only views for tests and diagnostics.
    TrackerMode mode() const noexcept { return mode_; }
    std::size_t frame_size() const noexcept { return detector_.frame_size(); }
    std::size_t filled() const noexcept { return filled_; }
    std::int32_t current_note() const noexcept { return notes_.current_note(); }
    std::uint32_t unvoiced_hops() const noexcept { return notes_.unvoiced_hops(); }
    /// Confidence of the last hop's pitch estimate (0 when it had none).
    float confidence() const noexcept { return confidence_; }
    const PitchDetector& detector() const noexcept { return detector_; }
    std::size_t onset_history_size() const noexcept { return notes_.onset_history_size(); }
    std::size_t candidates_size() const noexcept { return notes_.candidates_size(); }
    const float* ring() const noexcept { return ring_.data(); }

private:
    float measure_level() const noexcept;

    TrackerMode mode_;
    PitchDetector detector_;
    std::vector<float> ring_;
    std::size_t filled_ = 0;
    NoteTracker notes_;
    float confidence_ = 0.0f;
    AnalysisPath path_ = AnalysisPath::Fast;
};

} // namespace hummerlin::dsp
