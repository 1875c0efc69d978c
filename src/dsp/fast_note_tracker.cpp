#include "dsp/fast_note_tracker.hpp"

#include "dsp/rounding.hpp"

#include <algorithm>
#include <cmath>

namespace hummerlin::dsp {

namespace {

constexpr float ONSET_SPREAD = 0.8f;      // semitones an onset run may span
constexpr float REARTICULATE_DIST = 0.8f; // semitones: "the same note again"
constexpr float CANDIDATE_SPREAD = 0.6f;  // semitones a new-note run may span
constexpr float OCTAVE_GUARD_CONFIDENCE = 0.7f;
// An onset may begin up to PREGATE_DB below the gate while the level rose PREGATE_RISE_DB over
// the last few hops and the pitch is this clear.
constexpr float PREGATE_DB = 8.0f;
constexpr float PREGATE_RISE_DB = 6.0f;
constexpr float PREGATE_CONFIDENCE = 0.9f;
// A dip of this many dB below the note's peak, then a rise as large, re-strikes it.
constexpr float REATTACK_DB = 12.0f;
constexpr float REATTACK_RECOVER_DB = 6.0f;
// A change's run must sit this close to a key: the middle of a glide between two keys is no
// note of its own.
constexpr float KEY_TOLERANCE = 0.35f;
// The same, smaller, marks a new note's attack at a change of pitch.
constexpr float ATTACK_DIP_DB = 6.0f;

// Periods of its own pitch a run must span before it starts a note; below the timing's low
// pitch, three.
constexpr float ONSET_PERIODS = 2.0f;
constexpr float LOW_ONSET_PERIODS = 3.0f;

std::size_t hops_for_periods(float pitch, const FastNoteTracker::Timing& timing) noexcept {
    if (!(pitch > 0.0f) || !(timing.ms_per_hop > 0.0f)) {
        return 0;
    }
    const float period_ms = 1000.0f / (440.0f * std::exp2((pitch - 69.0f) / 12.0f));
    const float periods = pitch < timing.low_pitch ? LOW_ONSET_PERIODS : ONSET_PERIODS;
    return static_cast<std::size_t>(std::ceil(periods * period_ms / timing.ms_per_hop));
}

} // namespace

void FastNoteTracker::Run::add(float p, float confidence, float spread) noexcept {
    if (count > 0 && (std::max(hi, p) - std::min(lo, p) > spread)) {
        count = 0;
    }
    if (count == 0) {
        lo = hi = p;
        sum = 0.0f;
        confidence_sum = 0.0f;
    }
    lo = std::min(lo, p);
    hi = std::max(hi, p);
    sum += p;
    confidence_sum += confidence;
    ++count;
}

float FastNoteTracker::Run::mean() const noexcept {
    return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

void FastNoteTracker::reset() noexcept {
    onset_.clear();
    change_.clear();
    current_note_ = -1;
    unvoiced_hops_ = 0;
    peak_db_ = -120.0f;
    dip_db_ = -120.0f;
    levels_.fill(-120.0f);
    next_level_ = 0;
}

bool FastNoteTracker::dipped_and_rose(float db, float level_db) const noexcept {
    return peak_db_ - dip_db_ >= db && level_db - dip_db_ >= db;
}

void FastNoteTracker::follow_level(float level_db) noexcept {
    if (level_db > peak_db_ && dip_db_ > peak_db_ - ATTACK_DIP_DB) {
        peak_db_ = level_db;
        dip_db_ = level_db;
    }
    dip_db_ = std::min(dip_db_, level_db);
}

void FastNoteTracker::start_note(float p, float level_db, float gate_db,
                                 TrackerNotes& out) noexcept {
    const std::int32_t note = std::clamp(round_to_i32(p), 0, 127);
    out.push_back(
        TrackerNote{0, static_cast<std::uint8_t>(note), velocity_for_level(level_db, gate_db)});
    current_note_ = note;
    onset_.clear();
    change_.clear();
    unvoiced_hops_ = 0;
    peak_db_ = level_db;
    dip_db_ = level_db;
}

void FastNoteTracker::step(float level_db, const PitchEstimate& estimate,
                           const NoteSettings& settings, const Timing& timing,
                           TrackerNotes& out) noexcept {
    const float pitch = estimate.pitch;
    // Narrow-band noise looks periodic for a period or two: a low pitch must hold longer.
    const std::size_t onset_hops = std::max(timing.onset_hops, hops_for_periods(pitch, timing));
    const std::uint32_t rearticulate_gap = timing.rearticulate_gap;
    const float confidence = estimate.confidence;
    const bool sounding = current_note_ >= 0;
    const float required = required_confidence(sounding, settings.min_confidence);
    const float rise = level_db - levels_[next_level_];
    levels_[next_level_] = level_db;
    next_level_ = (next_level_ + 1) % levels_.size();
    // A clear pitch in a level rising fast towards the gate is an attack under way: its onset
    // run may begin, and its note start, a little below the gate rather than wait for the
    // slow end of the rise. The run goes on below the gate only while it holds.
    const bool attack_below_gate = !sounding && level_db >= settings.gate_db - PREGATE_DB &&
                                   confidence >= PREGATE_CONFIDENCE &&
                                   (rise >= PREGATE_RISE_DB || onset_.count > 0);
    const bool voiced = pitch > 0.0f && confidence >= required &&
                        (level_db >= settings.gate_db || attack_below_gate);

    if (!voiced) {
        onset_.clear();
        change_.clear();
        if (sounding) {
            ++unvoiced_hops_;
            follow_level(level_db);
            if (unvoiced_hops_ >= settings.release_hops) {
                out.push_back(TrackerNote::off());
                current_note_ = -1;
                unvoiced_hops_ = 0;
            }
        }
        return;
    }

    if (!sounding) {
        onset_.add(pitch, confidence, ONSET_SPREAD);
        if (onset_.count >= onset_hops) {
            start_note(onset_.mean(), level_db, settings.gate_db, out);
        }
        return;
    }

    const std::uint32_t gap = unvoiced_hops_;
    unvoiced_hops_ = 0;
    const float current = static_cast<float>(current_note_);
    const float dist = std::fabs(pitch - current);
    follow_level(level_db);

    const bool attacked = dipped_and_rose(ATTACK_DIP_DB, level_db);
    if (dist <= REARTICULATE_DIST) {
        change_.clear();
        // The same pitch again after a gap with a dip in level, or after a deep dip alone, is
        // the note sung again; the onset run must agree again first, as for a first note.
        // A swell in a release tail rises less far than a new attack: the level must come
        // back near the note's peak.
        const bool restrike =
            (gap >= rearticulate_gap && attacked) ||
            (dipped_and_rose(REATTACK_DB, level_db) && level_db >= peak_db_ - REATTACK_RECOVER_DB);
        if (restrike || onset_.count > 0) {
            onset_.add(pitch, confidence, ONSET_SPREAD);
            if (onset_.count >= onset_hops) {
                out.push_back(TrackerNote::off());
                start_note(onset_.mean(), level_db, settings.gate_db, out);
            }
        }
        return;
    }
    onset_.clear();
    if (!(dist * 100.0f > settings.split_cents)) {
        change_.clear();
        return;
    }

    change_.add(pitch, confidence, CANDIDATE_SPREAD);
    // A new attack (the level rose again) is a note of its own: twice the onset run, since an
    // attack often glides in. A change within one breath keeps half the settle time, so
    // glides do not stop on the way.
    const std::size_t needed =
        attacked ? 2 * onset_hops : std::max<std::size_t>(settings.settle_hops / 2, onset_hops);
    if (change_.count < needed) {
        return;
    }
    const float m = change_.mean();
    if (std::fabs(m - std::round(m)) > KEY_TOLERANCE) {
        return;
    }
    const float mean_confidence = change_.confidence_sum / static_cast<float>(change_.count);
    if (mean_confidence < OCTAVE_GUARD_CONFIDENCE &&
        std::fabs(std::fabs(m - current) - 12.0f) < 1.0f) {
        change_.clear();
        return;
    }
    out.push_back(TrackerNote::off());
    start_note(m, level_db, settings.gate_db, out);
}

} // namespace hummerlin::dsp
