// The note state machine: onset settling, release, re-articulation and new-note candidates
// with an octave guard. A tracker runs it as the last step of every hop.

#include "dsp/note_tracker.hpp"

#include "dsp/rounding.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace hummerlin::dsp {

namespace {

constexpr float ONSET_SPREAD = 0.8f;      // semitones an onset run may span
constexpr float REARTICULATE_DIST = 0.8f; // semitones: "the same note again"
// Unvoiced hops needed before the same pitch counts as sung again. A note ends once its gap
// reaches release_hops, so this rule can only act when release_hops is above 2.
constexpr std::uint32_t REARTICULATE_GAP = 2;
constexpr float CANDIDATE_SPREAD = 1.0f; // semitones a new-note run may span
constexpr float OCTAVE_GUARD_CONFIDENCE = 0.6f;

} // namespace

// Insertion sort into a local copy, so the caller's array keeps its order. Values past the
// sixteenth are ignored and n = 0 gives 0. For 62, 60, 61, 60 the sorted copy is 60, 60, 61, 62
// and index 2 gives 61.
float NoteTracker::median(const float* values, std::size_t n) noexcept {
    std::array<float, 16> sorted{};
    n = std::min<std::size_t>(n, sorted.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float v = values[i];
        std::size_t j = i;
        while (j > 0 && sorted[j - 1] > v) {
            sorted[j] = sorted[j - 1];
            --j;
        }
        sorted[j] = v;
    }
    return n == 0 ? 0.0f : sorted[n / 2];
}

void NoteTracker::reset() noexcept {
    current_note_ = -1;
    unvoiced_hops_ = 0;
    onset_history_.clear();
    candidates_.clear();
}

// With the gate at -50 the span is 42 dB, so a level of -29 gives 21 / 42 * 92 + 30 = 76. The 6 dB
// minimum keeps the divisor positive when the gate is near or above -8.
std::uint8_t velocity_for_level(float level_db, float gate_db) noexcept {
    const float span = std::max(-8.0f - gate_db, 6.0f);
    const float raw = (level_db - gate_db) / span * 92.0f + 30.0f;
    return static_cast<std::uint8_t>(std::clamp(round_to_i32(raw), 30, 122));
}

// Stores the rounded, clamped note, so later distances are measured from a whole semitone and not
// from the sung pitch. Both histories are emptied, so the next change needs a full run of fresh
// hops.
void NoteTracker::start_note(float p, float level_db, float gate_db, TrackerNotes& out) noexcept {
    const std::int32_t note = std::clamp(round_to_i32(p), 0, 127);
    out.push_back(
        TrackerNote{0, static_cast<std::uint8_t>(note), velocity_for_level(level_db, gate_db)});
    current_note_ = note;
    onset_history_.clear();
    candidates_.clear();
    unvoiced_hops_ = 0;
}

void NoteTracker::step(float level_db, const PitchEstimate& estimate, const NoteSettings& settings,
                       TrackerNotes& out) noexcept {
    const float pitch = estimate.pitch;
    const float confidence = estimate.confidence;
    const float gate_db = settings.gate_db;
    const float min_confidence = settings.min_confidence;
    const bool sounding = current_note_ >= 0;
    const float required = required_confidence(sounding, min_confidence);
    const bool voiced = is_voiced(pitch, level_db, gate_db, confidence, required);
    // The window of both histories.
    const std::size_t n =
        std::clamp<std::size_t>(settings.settle_hops, 2, NoteHistory<float>::CAPACITY);

    // One unvoiced hop breaks either run, so onsets and note changes need consecutive voiced hops.
    // The count rises before the test, so release_hops of 0 and 1 both end the note at once.
    if (!voiced) {
        onset_history_.clear();
        candidates_.clear();
        if (sounding) {
            ++unvoiced_hops_;
            if (unvoiced_hops_ >= settings.release_hops) {
                out.push_back(TrackerNote::off());
                current_note_ = -1;
                unvoiced_hops_ = 0;
            }
        }
        return;
    }

    if (!sounding) {
        onset_history_.push(pitch, n);
        if (onset_history_.size() < n) {
            return;
        }
        float lo = onset_history_[0];
        float hi = onset_history_[0];
        std::array<float, NoteHistory<float>::CAPACITY> pitches{};
        for (std::size_t i = 0; i < n; ++i) {
            lo = std::min(lo, onset_history_[i]);
            hi = std::max(hi, onset_history_[i]);
            pitches[i] = onset_history_[i];
        }
        // The history is kept on failure and slides by one hop. With n = 3, 57, 60, 60.2 is
        // refused, then 60.1 pushes out 57 and the note starts at the median, 60.1.
        if (hi - lo > ONSET_SPREAD) {
            return;
        }
        start_note(median(pitches.data(), n), level_db, gate_db, out);
        return;
    }

    // The gap is read before the counter is cleared, because the re-articulation test below
    // depends on it.
    const std::uint32_t gap = unvoiced_hops_;
    unvoiced_hops_ = 0;
    const float current = static_cast<float>(current_note_);
    const float dist = std::fabs(pitch - current);

    if (dist <= REARTICULATE_DIST && gap >= REARTICULATE_GAP) {
        out.push_back(TrackerNote::off());
        start_note(pitch, level_db, gate_db, out);
        return;
    }
    // Pitch back within the split distance drops a started run, so a brief wobble cannot add up to
    // a note change. With split_cents at 60 and note 60, a pitch of 60.5 is 50 cents off and
    // holds.
    if (!(dist * 100.0f > settings.split_cents)) {
        candidates_.clear();
        return;
    }

    candidates_.push(Candidate{pitch, confidence}, n);
    if (candidates_.size() < n) {
        return;
    }
    std::array<float, NoteHistory<float>::CAPACITY> pitches{};
    float lo = candidates_[0].pitch;
    float hi = candidates_[0].pitch;
    float confidence_sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const Candidate& c = candidates_[i];
        lo = std::min(lo, c.pitch);
        hi = std::max(hi, c.pitch);
        pitches[i] = c.pitch;
        confidence_sum = confidence_sum + c.confidence;
    }
    // During a glide the old note keeps sounding, and the window slides until the last n pitches
    // agree.
    if (hi - lo > CANDIDATE_SPREAD) {
        return;
    }
    const float m = median(pitches.data(), n);
    const float mean = confidence_sum / static_cast<float>(n);
    // An unsure leap of about an octave, up or down, is taken as a detection error. From note 60,
    // a median of 72.3 with mean confidence 0.5 is 0.3 from an octave and is dropped; at 0.6 or
    // more it passes.
    if (mean < OCTAVE_GUARD_CONFIDENCE && std::fabs(std::fabs(m - current) - 12.0f) < 1.0f) {
        candidates_.clear();
        return;
    }
    out.push_back(TrackerNote::off());
    start_note(m, level_db, gate_db, out);
}

} // namespace hummerlin::dsp
