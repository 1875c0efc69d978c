#include "transcription/take_refinement.hpp"

#include "dsp/note_tracker.hpp"
#include "lib/midi_bytes.hpp"
#include "transcription/octave_check.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace hummerlin::transcription {
namespace {

using Sample = std::int64_t;

struct WorkNote {
    Sample onset = 0;
    Sample offset = 0;
    int note = 0;
    int velocity = 0;
    Sample rt_onset = 0;  // where the real-time engine decided it
    Sample rt_offset = 0; // where the real-time engine ended it
    bool onset_fixed = false;
    bool offset_fixed = false;
};

// Reads the trace in the time base of the notes: hops, their levels and pitch evidence.
class TraceView {
public:
    explicit TraceView(const TakeTrace& t)
        : t_(t), hop_(static_cast<Sample>(t.hop_size)), frame_(static_cast<Sample>(t.frame_size)) {}

    Sample hop() const { return hop_; }
    float gate_db() const { return t_.gate_db; }
    Sample frame() const { return frame_; }
    Sample count() const { return static_cast<Sample>(t_.hops.size()); }
    Sample hops_of_ms(float ms) const {
        return std::max<Sample>(1, std::llround(ms * 0.001 * t_.sample_rate / hop_));
    }
    Sample samples_of_ms(float ms) const { return std::llround(ms * 0.001 * t_.sample_rate); }
    Sample hop_of(Sample sample) const {
        return std::clamp<Sample>(sample / hop_, 0, std::max<Sample>(count() - 1, 0));
    }

    float level(Sample k) const {
        return k >= 0 && k < count() ? t_.hops[static_cast<std::size_t>(k)].level_db : -120.0f;
    }
    bool voiced(Sample k) const {
        if (k < 0 || k >= count()) {
            return false;
        }
        const TraceHop& h = t_.hops[static_cast<std::size_t>(k)];
        // The engine's own test for a sounding note's hop.
        return dsp::is_voiced(h.pitch, h.level_db, t_.gate_db, h.confidence, t_.hold_confidence);
    }
    float pitch(Sample k) const {
        return t_.hops[static_cast<std::size_t>(k)].pitch + t_.pitch_shift;
    }
    bool in_band(Sample k, int note, float band) const {
        return voiced(k) && std::fabs(pitch(k) - static_cast<float>(note)) <= band;
    }
    // First sample of the older half of hop k's frame: what its pitch describes.
    Sample pitch_start(Sample k) const { return (k + 1) * hop_ - frame_; }
    Sample half() const { return frame_ / 2; }

private:
    const TakeTrace& t_;
    Sample hop_;
    Sample frame_;
};

bool touching(const WorkNote& a, const WorkNote& b, Sample hop) {
    return b.rt_onset <= a.rt_offset + hop;
}

Sample rt_length(const WorkNote& n) {
    return n.rt_offset - n.rt_onset;
}

// Hops, from the note's first frame to its end, whose pitch sits on the note.
Sample steady_hops(const WorkNote& n, const TraceView& v, const RefineThresholds& th) {
    Sample count = 0;
    for (Sample k = v.hop_of(n.rt_onset) - v.frame() / v.hop(); k <= v.hop_of(n.rt_offset); ++k) {
        count += v.in_band(k, n.note, th.glide_steady_semitones) ? 1 : 0;
    }
    return count;
}

// Short notes at a change that the real-time engine emits while the frame holds both pitches.
void remove_transitions(std::vector<WorkNote>& notes, const TraceView& v,
                        const RefineThresholds& th) {
    const Sample short_len = v.samples_of_ms(th.transition_max_ms);
    const Sample subharmonic_len = v.samples_of_ms(th.subharmonic_max_ms);
    const Sample glide_len = v.samples_of_ms(th.glide_max_ms);
    const Sample min_steady = v.hops_of_ms(th.glide_min_steady_ms);
    const Sample repeat_len = v.samples_of_ms(th.repeat_max_ms);
    for (std::size_t i = 0; i < notes.size();) {
        const WorkNote& n = notes[i];
        const bool has_prev = i > 0 && touching(notes[i - 1], n, v.hop());
        const bool has_next = i + 1 < notes.size() && touching(n, notes[i + 1], v.hop());
        bool remove = false;
        if (rt_length(n) < subharmonic_len && (has_prev || has_next)) {
            const int lo =
                std::min(has_prev ? notes[i - 1].note : 127, has_next ? notes[i + 1].note : 127);
            remove = static_cast<float>(lo - n.note) >= th.subharmonic_min_semitones;
        }
        if (has_prev && has_next && rt_length(n) < glide_len) {
            const int a = notes[i - 1].note;
            const int b = notes[i + 1].note;
            const bool between = n.note > std::min(a, b) && n.note < std::max(a, b);
            remove = remove ||
                     (between && (rt_length(n) < short_len || steady_hops(n, v, th) < min_steady));
        }
        if (has_prev && has_next && rt_length(n) < repeat_len && n.note == notes[i - 1].note) {
            remove = true;
        }
        if (!remove) {
            ++i;
            continue;
        }
        // The neighbours are joined: the earlier one holds on until the later one starts.
        if (has_prev) {
            notes[i - 1].rt_offset = n.rt_offset;
        } else {
            notes[i + 1].rt_onset = std::min(notes[i + 1].rt_onset, n.rt_onset);
        }
        notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i));
        if (i > 0) {
            --i; // the joined note may now itself sit at a change
        }
    }
}

// A held sound that flips an octave and back is one note.
void fold_octave_flips(std::vector<WorkNote>& notes, const TraceView& v,
                       const RefineThresholds& th) {
    const Sample max_len = v.samples_of_ms(th.octave_flip_max_ms);
    for (std::size_t i = 1; i + 1 < notes.size();) {
        WorkNote& prev = notes[i - 1];
        const WorkNote& n = notes[i];
        const WorkNote& next = notes[i + 1];
        if (prev.note == next.note && std::abs(n.note - prev.note) == 12 &&
            rt_length(n) < max_len && touching(prev, n, v.hop()) && touching(n, next, v.hop())) {
            prev.rt_offset = next.rt_offset;
            notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i),
                        notes.begin() + static_cast<std::ptrdiff_t>(i + 2));
        } else {
            ++i;
        }
    }
}

// First hop of the fall in level that is seen at hop k: the one after the last steady hop.
Sample fall_start(const TraceView& v, Sample k, Sample floor_hop, const RefineThresholds& th) {
    while (k - 1 > floor_hop && v.level(k - 1) > v.level(k) + th.release_slope_db) {
        --k;
    }
    return k + 1;
}

// Hop in (from, to] whose level rises most over the hop before it.
Sample steepest_rise(const TraceView& v, Sample from, Sample to, float* rise) {
    Sample best = to;
    float best_rise = -1e9f;
    for (Sample k = from + 1; k <= to; ++k) {
        const float r = v.level(k) - v.level(k - 1);
        if (r > best_rise) {
            best_rise = r;
            best = k;
        }
    }
    *rise = best_rise;
    return best;
}

// Pitch hops from `from` on that lie within `band` of `note`, counted until the first that
// does not.
Sample hops_in_band(const TraceView& v, Sample from, int note, float band) {
    Sample n = 0;
    while (v.in_band(from + n, note, band)) {
        ++n;
    }
    return n;
}

// A held pitch with a clear level dip is two notes: the level falls well below its recent
// peak for a while, then comes back near that peak, or dips a little and soon rises above
// that peak (a new attack with no rest), with the same pitch after it.
void split_restrikes(std::vector<WorkNote>& notes, const TraceView& v, const RefineThresholds& th) {
    const Sample peak_hops = v.hops_of_ms(th.release_peak_ms);
    const Sample recover_hops = v.hops_of_ms(th.restrike_recover_ms);
    const Sample dip_hops = v.hops_of_ms(th.restrike_min_dip_ms);
    const Sample reattack_hops = v.hops_of_ms(th.reattack_max_ms);
    const Sample min_len = v.samples_of_ms(th.restrike_min_note_ms);
    const Sample min_hops = v.hops_of_ms(th.restrike_min_note_ms);
    // The pitch hop whose older half starts with level hop k.
    const Sample lag = v.frame() / v.hop() - 1;
    std::vector<WorkNote> out;
    out.reserve(notes.size());
    for (WorkNote n : notes) {
        Sample start = v.hop_of(n.rt_onset);
        const Sample end = v.hop_of(n.rt_offset);
        for (Sample k = start + 1; k < end; ++k) {
            float peak = -120.0f;
            for (Sample j = std::max(start, k - peak_hops); j < k; ++j) {
                peak = std::max(peak, v.level(j));
            }
            if (v.level(k) > peak - std::min(th.restrike_dip_db, th.reattack_dip_db)) {
                continue;
            }
            Sample below = k;
            while (below < end && v.level(below) <= peak - th.restrike_dip_db) {
                ++below;
            }
            Sample up = below;
            while (up < std::min(end, k + recover_hops) &&
                   v.level(up) < peak - th.restrike_recover_db) {
                ++up;
            }
            // A note sung again with no rest dips briefly, then rises above its old peak.
            Sample over = k + 1;
            while (over < std::min(end, k + reattack_hops) &&
                   v.level(over) < peak + th.reattack_rise_db) {
                ++over;
            }
            const bool restruck = v.level(k) <= peak - th.restrike_dip_db &&
                                  below - k >= dip_hops && up < std::min(end, k + recover_hops);
            const bool reattacked = over < std::min(end, k + reattack_hops);
            if (!restruck && !reattacked) {
                continue;
            }
            if (!restruck) {
                up = over;
            }
            // The attack starts at the lowest point before the recovery.
            Sample attack = up;
            while (attack - 1 > k && v.level(attack - 1) < v.level(attack)) {
                --attack;
            }
            const Sample cut = fall_start(v, k, start, th) * v.hop();
            const Sample second = attack * v.hop();
            const Sample first_begin = n.onset_fixed ? n.onset : n.rt_onset - v.frame();
            const bool same =
                hops_in_band(v, attack + lag, n.note, th.restrike_band_semitones) >= min_hops;
            if (!same || cut - first_begin < min_len) {
                continue;
            }
            WorkNote first = n;
            first.rt_offset = cut;
            first.offset = cut;
            first.offset_fixed = true;
            out.push_back(first);
            n.rt_onset = second;
            n.onset = second;
            n.onset_fixed = true;
            start = attack;
            k = up;
        }
        out.push_back(n);
    }
    notes = std::move(out);
}

// Where the note really starts, from the pitch trace and the level rise of its attack.
Sample candidate_onset(const WorkNote& n, const WorkNote* previous, const TraceView& v,
                       const RefineThresholds& th) {
    if (n.onset_fixed) {
        return n.onset;
    }
    Sample h = v.hop_of(n.rt_onset);
    while (h - 1 >= 0 && v.in_band(h - 1, n.note, th.band_semitones) &&
           (previous == nullptr ||
            std::fabs(v.pitch(h - 1) - static_cast<float>(n.note)) <
                std::fabs(v.pitch(h - 1) - static_cast<float>(previous->note)))) {
        --h;
    }
    const Sample by_pitch = v.pitch_start(h) - v.samples_of_ms(th.change_lead_ms);
    // The previous note's attack lies before the engine decided it: not this one's.
    const Sample from = std::max(v.hop_of(by_pitch - v.samples_of_ms(th.attack_search_before_ms)),
                                 previous != nullptr ? v.hop_of(previous->rt_onset) + 1 : 0);
    const Sample to = v.hop_of(by_pitch + v.samples_of_ms(th.attack_search_after_ms));
    // Out of silence the sound starts where the level crossed the gate, if that lies near
    // the pitch evidence.
    Sample k = v.hop_of(n.rt_onset);
    while (k > 0 && v.level(k - 1) >= v.gate_db()) {
        --k;
    }
    if (k >= from && v.level(k - 1) < v.gate_db()) {
        return std::clamp<Sample>(k * v.hop(), 0, n.rt_onset);
    }
    float rise = 0.0f;
    const Sample attack = steepest_rise(v, from - 1, to, &rise);
    Sample onset = by_pitch;
    if (rise >= th.attack_rise_db) {
        onset = attack * v.hop() + std::llround(th.attack_hop_position * v.hop());
    }
    return std::clamp<Sample>(onset, 0, n.rt_onset);
}

// Where the voice stopped: a clear fall from the recent peak, else the last voiced hop.
Sample voice_end(const WorkNote& n, Sample onset, Sample limit, bool change, const TraceView& v,
                 const RefineThresholds& th) {
    const Sample peak_hops = v.hops_of_ms(th.release_peak_ms);
    const Sample recover_hops = v.hops_of_ms(th.restrike_recover_ms);
    const Sample first = v.hop_of(onset) + v.hops_of_ms(th.release_not_before_ms);
    const Sample last = v.hop_of(limit);
    for (Sample k = first; k <= last; ++k) {
        float peak = -120.0f;
        for (Sample j = std::max(v.hop_of(onset), k - peak_hops); j < k; ++j) {
            peak = std::max(peak, v.level(j));
        }
        if (v.level(k) >= peak - th.release_drop_db) {
            continue;
        }
        // A level that comes back was a tremolo dip or a re-strike, not the end.
        bool recovers = false;
        for (Sample j = k + 1; j <= std::min(last, k + recover_hops); ++j) {
            recovers = recovers || v.level(j) >= peak - th.restrike_recover_db;
        }
        if (!recovers) {
            return std::min(limit, fall_start(v, k, v.hop_of(onset), th) * v.hop());
        }
    }
    if (change) {
        return limit;
    }
    Sample k = v.hop_of(n.rt_offset);
    while (k > v.hop_of(onset) && !v.voiced(k)) {
        --k;
    }
    return std::min(limit, (k + 1) * v.hop());
}

void refine_timing(std::vector<WorkNote>& notes, const TraceView& v, const RefineRules& rules,
                   const RefineThresholds& th) {
    std::vector<Sample> onsets(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const WorkNote* previous = i > 0 ? &notes[i - 1] : nullptr;
        onsets[i] = rules.onsets ? candidate_onset(notes[i], previous, v, th) : notes[i].onset;
    }
    const Sample min_len = v.samples_of_ms(th.min_note_ms);
    Sample previous_end = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        WorkNote& n = notes[i];
        n.onset = std::max(onsets[i], previous_end);
        const bool change = i + 1 < notes.size() && touching(n, notes[i + 1], v.hop());
        Sample limit = n.rt_offset;
        if (i + 1 < notes.size()) {
            limit = std::min(limit, change ? onsets[i + 1] : notes[i + 1].rt_onset);
        }
        if (!n.offset_fixed) {
            n.offset = rules.offsets ? voice_end(n, n.onset, limit, change, v, th)
                                     : std::min(n.rt_offset, limit);
        }
        n.offset = std::max(n.offset, n.onset + min_len);
        previous_end = n.offset;
    }
}

void attack_velocities(std::vector<WorkNote>& notes, const TraceView& v, float gate_db,
                       const RefineThresholds& th) {
    for (WorkNote& n : notes) {
        const Sample first = v.hop_of(n.onset);
        const Sample last = std::min(v.hop_of(n.onset + v.samples_of_ms(th.attack_peak_ms)),
                                     std::max(first, v.hop_of(n.offset)));
        float peak = -120.0f;
        for (Sample k = first; k <= last; ++k) {
            peak = std::max(peak, v.level(k));
        }
        // As the engine maps a note's level, into the same MIDI byte the renderer reports.
        const std::uint8_t engine = dsp::velocity_for_level(peak, gate_db);
        n.velocity = lib::note_on_velocity(static_cast<float>(engine) / 127.0f);
    }
}

} // namespace

std::vector<RenderedNote> refine_notes(const TakeTrace& trace,
                                       const std::vector<RenderedNote>& notes,
                                       const RefineRules& rules, const RefineThresholds& limits) {
    const TraceView v(trace);
    if (v.count() == 0) {
        return notes; // nothing measured, nothing to revise
    }
    std::vector<WorkNote> work;
    work.reserve(notes.size());
    for (const RenderedNote& n : notes) {
        const auto on = static_cast<Sample>(n.onset_sample);
        const auto off = static_cast<Sample>(n.offset_sample);
        work.push_back(WorkNote{on, off, n.note, n.velocity, on, off, false, false});
    }
    if (rules.transitions) {
        remove_transitions(work, v, limits);
    }
    if (rules.octave_flips) {
        fold_octave_flips(work, v, limits);
    }
    if (rules.restrikes) {
        split_restrikes(work, v, limits);
    }
    refine_timing(work, v, rules, limits);
    if (rules.velocity) {
        attack_velocities(work, v, trace.gate_db, limits);
    }
    std::vector<RenderedNote> out;
    out.reserve(work.size());
    const auto end = static_cast<Sample>(trace.total_frames);
    for (const WorkNote& n : work) {
        const Sample on = std::clamp<Sample>(n.onset, 0, end);
        const Sample off = std::clamp<Sample>(n.offset, on, end);
        if (off <= on) {
            continue; // pushed past the end of the file by the notes before it
        }
        out.push_back(RenderedNote{static_cast<std::uint64_t>(on), static_cast<std::uint64_t>(off),
                                   static_cast<std::uint8_t>(n.note),
                                   static_cast<std::uint8_t>(n.velocity)});
    }
    if (rules.audio_octaves) {
        raise_octave_errors(trace, out, limits);
    }
    if (rules.audio_tones) {
        remove_toneless_low_notes(trace, out, limits);
    }
    return out;
}

std::vector<float> smoothed_pitch(const TakeTrace& trace, const RefineThresholds& limits) {
    const TraceView v(trace);
    const Sample n = v.count();
    // Hop k's pitch describes the older half of its frame; the hop whose middle that half
    // centres on is this many hops earlier.
    const Sample lag = (v.frame() - v.half() / 2) / v.hop();
    std::vector<float> out(static_cast<std::size_t>(n), 0.0f);
    const Sample radius = std::clamp<Sample>(v.hops_of_ms(limits.bend_median_ms) / 2, 0, 7);
    for (Sample k = 0; k < n; ++k) {
        const Sample c = k + lag;
        if (!v.voiced(std::min(c, n - 1)) || c >= n) {
            continue;
        }
        std::array<float, 16> window{};
        std::size_t used = 0;
        for (Sample j = c - radius; j <= c + radius; ++j) {
            if (j >= 0 && j < n && v.voiced(j)) {
                window[used++] = v.pitch(j);
            }
        }
        out[static_cast<std::size_t>(k)] =
            used < 2 ? window[0] : dsp::NoteTracker::median(window.data(), used);
    }
    return out;
}

} // namespace hummerlin::transcription
