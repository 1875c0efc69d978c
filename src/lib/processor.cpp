/*
 * Turns blocks of audio into note and pitch-bend events for a single voice, and reports a tail
 * length while a note sounds. process() first settles what an earlier reset, re-initialisation or
 * method switch left behind, then hands the block to run(), which mixes it to mono, gathers hops
 * and translates the tracker's notes into shifted keys. sounding_note_ (-1 for none) and
 * last_bend_ record what the synth was last sent, so code that pushes an event must update them as
 * well. initialize() and reset() have no queue to write to; they set pending_note_off_ and the
 * next process() ends the note. Until the first initialize() there is no decimator and no tracker,
 * and blocks pass through unchanged.
 */
#include "lib/processor.hpp"

#include <cmath>
#include <limits>

namespace hummerlin::lib {

using dsp::TrackerMode;

// Rounds to whole hops, at least 2 and at most `ceiling`. With 10 ms hops, 90 ms gives 9 and 20 ms
// gives 2. The ceiling is applied last, so it would win over the minimum if it were below 2.
std::uint32_t hops_from_ms(float ms, float ms_per_hop, std::uint32_t ceiling) noexcept {
    const float q = ms / ms_per_hop;
    std::int32_t r = round_to_i32(static_cast<double>(std::round(q)));
    if (r < 3) {
        r = 2;
    }
    const auto hops = static_cast<std::uint32_t>(r);
    return hops < ceiling ? hops : ceiling;
}

// One semitone is a quarter of the bend range, so 0..1 covers two semitones either side of the
// key. Pitch 60.5 an octave up against key 72 is 0.5 semitone sharp: 0.5 x 0.25 + 0.5 = 0.625.
// Anything further away stays at 0 or 1.
float bend_value(float pitch, std::int32_t octave, std::int32_t note) noexcept {
    const float shift = 12.0f * static_cast<float>(octave);
    float u = ((pitch + shift) - static_cast<float>(note)) * 0.25f + BEND_CENTRE;
    // Written as a negated test because NaN fails every comparison; `u < 0.0f` would let it
    // through to the synth.
    if (!(u >= 0.0f)) {
        u = 0.0f; // also NaN
    }
    return u > 1.0f ? 1.0f : u;
}

// Works the tail out from the parameters and the sample rate alone, so it needs no built tracker.
// The minimum, the rounding and the ceilings have to stay the same as those run() uses for
// release_hops, or the two tails would differ.
std::uint32_t note_tail_samples(const ParameterSet& params, float sample_rate) noexcept {
    const float release_ms = params[ParamIndex::Rel].value_f();
    const float analysed_rate = dsp::decimated_rate(sample_rate);
    const std::uint32_t stages = dsp::decimation_stages(sample_rate);
    if (params[ParamIndex::Fast].value_b()) {
        const TrackerMode mode =
            params[ParamIndex::Bass].value_b() ? TrackerMode::Bass : TrackerMode::Melody;
        const std::size_t hop = dsp::FastTracker::hop_size_for(mode, analysed_rate);
        const float ms_per_hop = dsp::hop_ms(analysed_rate, hop);
        // The same ceiling as 20 * per_hop in run(): hops a quarter as long as HOP_SIZE may number
        // 80 instead of 20.
        const auto ceiling = static_cast<std::uint32_t>(20 * (dsp::HOP_SIZE / hop));
        return fast_note_tail_samples(hops_from_ms(release_ms, ms_per_hop, ceiling), hop,
                                      dsp::FastTracker::hearing_delay_for(mode, analysed_rate),
                                      stages);
    }
    const float ms_per_hop = dsp::hop_ms(analysed_rate);
    return note_tail_samples(hops_from_ms(release_ms, ms_per_hop, 20), stages);
}

namespace {

// 12 x octave can overflow i32 for an unclamped restored octave; the shifted note is computed
// in 64 bits and then limited to the MIDI range.
std::int32_t shifted_note(std::int64_t octave_times_12, std::uint8_t tracker_note) noexcept {
    const std::int64_t t = octave_times_12 + tracker_note;
    // Octave -2 on tracker note 20 gives -4, which becomes key 0; octave 2 on note 120 gives 144,
    // which becomes 127.
    if (t <= 0) {
        return 0;
    }
    return t >= 127 ? 127 : static_cast<std::int32_t>(t);
}

// These overloads, and the tail_samples() pair below, hide the differences between the two tracker
// types so that run() can be one template.
std::size_t hop_size(const dsp::PitchTracker&) noexcept {
    return dsp::HOP_SIZE;
}

std::size_t hop_size(const dsp::FastTracker& tracker) noexcept {
    return tracker.hop_size();
}

std::uint32_t tail_samples(const dsp::PitchTracker& tracker, std::uint32_t stages) noexcept {
    return note_tail_samples(tracker.release_hops, stages);
}

std::uint32_t tail_samples(const dsp::FastTracker& tracker, std::uint32_t stages) noexcept {
    return fast_note_tail_samples(tracker.release_hops, tracker.hop_size(), tracker.hearing_delay(),
                                  stages);
}

} // namespace

Processor::Processor()
    : params_(std::make_shared<ParameterSet>()), meter_(std::make_shared<MeterState>()) {}

// Null until the first initialize(). The pointer refers to the processor's own slot, so it must
// not outlive the processor.
const dsp::PitchTracker* Processor::tracker(TrackerMode mode) const noexcept {
    const auto& slot = mode == TrackerMode::Bass ? bass_tracker_ : melody_tracker_;
    return slot ? &*slot : nullptr;
}

const dsp::FastTracker* Processor::fast_tracker(TrackerMode mode) const noexcept {
    const auto& slot = mode == TrackerMode::Bass ? fast_bass_tracker_ : fast_melody_tracker_;
    return slot ? &*slot : nullptr;
}

// Touches no member, so the building can be done apart from the swap in initialize(). The
// decimator comes first because its output rate is the rate the trackers work at. All four
// trackers are built, so changing range or method later only needs a reset.
TrackerPair Processor::build_trackers(float sample_rate) {
    TrackerPair t;
    t.decimator.emplace(sample_rate);
    const float analysed_rate = t.decimator->output_rate();
    t.melody.emplace(TrackerMode::Melody, analysed_rate);
    t.bass.emplace(TrackerMode::Bass, analysed_rate);
    t.fast_melody.emplace(TrackerMode::Melody, analysed_rate);
    t.fast_bass.emplace(TrackerMode::Bass, analysed_rate);
    return t;
}

void Processor::initialize(float sample_rate) {
    TrackerPair fresh = build_trackers(sample_rate);
    initialize(fresh);
}

// Swaps instead of assigning: the previous trackers and decimator end up in `fresh`, and the
// caller decides when they are destroyed.
void Processor::initialize(TrackerPair& fresh) noexcept {
    melody_tracker_.swap(fresh.melody);
    bass_tracker_.swap(fresh.bass);
    fast_melody_tracker_.swap(fresh.fast_melody);
    fast_bass_tracker_.swap(fresh.fast_bass);
    decimator_.swap(fresh.decimator);
    // Taking the mode and method from the parameters here keeps the next process() from seeing a
    // switch that has already happened.
    active_mode_ = (*params_)[ParamIndex::Bass].value_b() ? TrackerMode::Bass : TrackerMode::Melody;
    active_fast_ = (*params_)[ParamIndex::Fast].value_b();
    // The default method's hop is HOP_SIZE at any rate, so a part-filled buffer still fits it and
    // is kept.
    if (active_fast_) {
        hop_fill_ = 0; // the new rate may have shorter hops than the part gathered
    }
    // The new trackers know nothing of a note that sounds now, so none of them would end it.
    pending_note_off_ = sounding_note_ >= 0;
}

// Clears the signal history but leaves sounding_note_ alone, since the synth still holds that key
// until the note-off goes out.
void Processor::reset() noexcept {
    if (melody_tracker_) {
        melody_tracker_->reset();
    }
    if (bass_tracker_) {
        bass_tracker_->reset();
    }
    if (fast_melody_tracker_) {
        fast_melody_tracker_->reset();
    }
    if (fast_bass_tracker_) {
        fast_bass_tracker_->reset();
    }
    if (decimator_) {
        decimator_->reset();
    }
    hop_fill_ = 0;
    pending_note_off_ = sounding_note_ >= 0;
}

// Calling this twice is harmless: the first call leaves -1 and the centre behind, so the second
// finds nothing to send. The note-off goes before the recentring, so the held key is not heard
// sliding back.
void Processor::end_all(std::uint32_t timing, EventQueue& out) {
    if (sounding_note_ >= 0) {
        out.push(note_off(timing, static_cast<std::uint8_t>(sounding_note_)));
        sounding_note_ = -1;
        // Stored here because run() updates the meter only when a hop completes, which may be some
        // blocks away.
        meter_->note.store(-1, std::memory_order_relaxed);
    }
    if (last_bend_ != BEND_CENTRE) {
        out.push(pitch_bend(timing, BEND_CENTRE));
        last_bend_ = BEND_CENTRE;
    }
}

void Processor::switch_method(TrackerMode mode, bool fast, EventQueue& out) {
    // The tracker left behind would never end its note, and the new one never started it.
    end_all(0, out);
    active_mode_ = mode;
    active_fast_ = fast;
    hop_fill_ = 0; // the two methods gather hops of different sizes
    const bool bass = mode == TrackerMode::Bass;
    if (fast) {
        auto& slot = bass ? fast_bass_tracker_ : fast_melody_tracker_;
        if (slot) {
            // The tracker taking over may still hold state from when it last ran. The decimator is
            // not reset, as it carries on with the same input.
            slot->reset();
        }
    } else {
        auto& slot = bass ? bass_tracker_ : melody_tracker_;
        if (slot) {
            slot->reset();
        }
    }
}

// Moves the held key by ending it and striking the new one at the same velocity. The shift starts
// from the tracker's own note, not from the sounding key, so limiting never adds up: note 120 at
// octave 1 sounds as 127, and back at octave 0 it is 120 again, not 115.
void Processor::move_octave(std::int32_t octave, bool bend, float pitch, EventQueue& out) {
    active_octave_ = octave;
    if (sounding_note_ < 0) {
        return;
    }
    const std::int32_t t =
        shifted_note(12 * static_cast<std::int64_t>(octave), sounding_tracker_note_);
    if (t == sounding_note_) {
        return; // both shifts hit the same end of the key range
    }
    out.push(note_off(0, static_cast<std::uint8_t>(sounding_note_)));
    // The bend goes between note-off and note-on, so the new key starts in tune. Without a
    // positive pitch there is nothing to measure, and the last bend stays.
    if (bend && pitch > 0.0f) {
        const float u = bend_value(pitch, octave, t);
        if (std::fabs(u - last_bend_) > BEND_EPSILON) {
            out.push(pitch_bend(0, u));
            last_bend_ = u;
        }
    }
    out.push(note_on(0, static_cast<std::uint8_t>(t), sounding_velocity_));
    sounding_note_ = t;
    meter_->note.store(t, std::memory_order_relaxed);
}

ProcessResult Processor::process(const AudioBlock& block, EventQueue& out) noexcept {
    const ParameterSet& p = *params_;

    // 1. A reset or a re-initialisation left a note sounding: end it before anything else.
    if (pending_note_off_) {
        pending_note_off_ = false;
        end_all(0, out);
    }

    // 2. Range or method switch: the sounding note ends with the tracker that started it.
    const TrackerMode mode =
        p[ParamIndex::Bass].value_b() ? TrackerMode::Bass : TrackerMode::Melody;
    const bool fast = p[ParamIndex::Fast].value_b();
    if (mode != active_mode_ || fast != active_fast_) {
        switch_method(mode, fast, out);
    }

    // 3. Before the first initialize there is nothing to run.
    const bool bass = mode == TrackerMode::Bass;
    if (!decimator_) {
        // The samples were not touched, and passed_audio_ has to say so whatever the Thru
        // parameter is.
        passed_audio_ = true;
        return {};
    }
    if (fast) {
        auto& slot = bass ? fast_bass_tracker_ : fast_melody_tracker_;
        if (slot) {
            return run(*slot, block, out);
        }
    } else {
        auto& slot = bass ? bass_tracker_ : melody_tracker_;
        if (slot) {
            return run(*slot, block, out);
        }
    }
    passed_audio_ = true;
    return {};
}

template <class Tracker>
ProcessResult Processor::run(Tracker& tracker, const AudioBlock& block, EventQueue& out) noexcept {
    const ParameterSet& p = *params_;
    const TrackerMode mode = tracker.mode();
    // Hop-count ceilings are set for the default method's hops; shorter hops get as many
    // more, so both reach the same times.
    const std::uint32_t per_hop = static_cast<std::uint32_t>(dsp::HOP_SIZE / hop_size(tracker));

    // 4. Settings, once per block.
    tracker.gate_db = p[ParamIndex::Gate].value_f();
    tracker.split_cents = p[ParamIndex::Split].value_f();
    tracker.min_confidence = p[ParamIndex::Conf].value_f();
    // With hops a quarter of HOP_SIZE, per_hop is 4 and the ceilings become 48 and 80 instead of
    // 12 and 20.
    tracker.settle_hops =
        hops_from_ms(p[ParamIndex::Settle].value_f(), tracker.ms_per_hop, 12 * per_hop);
    tracker.release_hops =
        hops_from_ms(p[ParamIndex::Rel].value_f(), tracker.ms_per_hop, 20 * per_hop);
    const bool thru = p[ParamIndex::Thru].value_b();
    passed_audio_ = thru;
    const bool bend = p[ParamIndex::Bend].value_b();
    const std::int32_t octave = p[ParamIndex::Octave].value_i();
    const std::int64_t octave_i = 12 * static_cast<std::int64_t>(octave);

    // 4a. Bend turned off leaves the synth where it was last bent: centre it once. An octave
    //     change moves the sounding note with it, so the bend is always measured against the
    //     key that sounds.
    if (!bend && last_bend_ != BEND_CENTRE) {
        out.push(pitch_bend(0, BEND_CENTRE));
        last_bend_ = BEND_CENTRE;
    }
    if (octave != active_octave_) {
        move_octave(octave, bend, tracker.pitch, out);
    }

    const std::uint32_t n = block.num_samples;
    const std::uint32_t c = block.num_channels;
    const float channel_count = static_cast<float>(c > 0 ? c : 1); // hosts always give >= 1

    // 5. Per sample: downmix, mute, decimate (above 50 kHz), gather hops. A hop completes at
    //    the host sample that completed its last analysed sample, and its events go there.
    dsp::HalfBandDecimator& decimator = *decimator_;
    for (std::uint32_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (std::uint32_t ch = 0; ch < c; ++ch) {
            // The buffer is muted in place, so each sample must be added to the sum before it is
            // zeroed.
            float& s = block.channels[ch][i];
            sum += s;
            if (!thru) {
                s = 0.0f;
            }
        }
        // hop_fill_ advances only when the decimator delivers a sample. It lives across calls, so
        // a hop can start in one block and finish in a later one.
        if (!decimator.push(sum / channel_count, hop_buffer_[hop_fill_])) {
            continue;
        }
        if (++hop_fill_ < hop_size(tracker)) {
            continue;
        }

        hop_fill_ = 0;
        tracker_notes_.clear();
        tracker.process_hop(hop_buffer_.data(), tracker_notes_);

        for (const dsp::TrackerNote& rec : tracker_notes_) {
            if (rec.is_note_off()) {
                // The note-off names the key that was sent, not rec.note, which lacks the octave
                // shift.
                if (sounding_note_ >= 0) {
                    out.push(note_off(i, static_cast<std::uint8_t>(sounding_note_)));
                }
                if (bend && last_bend_ != BEND_CENTRE) {
                    out.push(pitch_bend(i, BEND_CENTRE));
                    last_bend_ = BEND_CENTRE;
                }
                sounding_note_ = -1;
            } else {
                const std::int32_t t = shifted_note(octave_i, rec.note);
                // A new note may arrive without a note-off before it; ending the old key here
                // keeps one voice at a time.
                if (sounding_note_ >= 0) {
                    out.push(note_off(i, static_cast<std::uint8_t>(sounding_note_)));
                }
                if (bend) {
                    const float u = bend_value(tracker.pitch, octave, t);
                    // Sent without the BEND_EPSILON test, and before the note-on, so every note
                    // starts at its exact bend.
                    out.push(pitch_bend(i, u));
                    last_bend_ = u;
                }
                // Velocity 100 becomes about 0.787, which times 127 rounds back to 100. It is kept
                // for move_octave() to strike the key again.
                sounding_velocity_ = static_cast<float>(rec.velocity) / 127.0f;
                out.push(note_on(i, static_cast<std::uint8_t>(t), sounding_velocity_));
                sounding_note_ = t;
                sounding_tracker_note_ = rec.note;
            }
        }
        tracker_notes_.clear();

        if (bend && sounding_note_ >= 0 && tracker.pitch > 0.0f) {
            const float u = bend_value(tracker.pitch, octave, sounding_note_);
            // Compared with the last bend sent, not the last one measured, so a slow drift still
            // gets through once it adds up. Right after a note-on the two are equal and nothing is
            // sent twice.
            if (std::fabs(u - last_bend_) > BEND_EPSILON) {
                last_bend_ = u;
                out.push(pitch_bend(i, u));
            }
        }

        if (hop_observer_ != nullptr) {
            hop_observer_(
                hop_observer_context_,
                HopObservation{i, mode, tracker.level_db, tracker.pitch, tracker.confidence()});
        }

        // These are separate relaxed stores, so a reader can see values from two different hops.
        meter_->level_db.store(tracker.level_db, std::memory_order_relaxed);
        meter_->pitch.store(tracker.pitch, std::memory_order_relaxed);
        meter_->note.store(sounding_note_, std::memory_order_relaxed);
    }
    if (sounding_note_ < 0 && !pending_note_off_) {
        return {};
    }
    // While a key is held, a tail is reported so that the release can still be detected and the
    // note-off sent. It uses the release_hops set at the start of this block.
    return {ProcessStatus::Tail, tail_samples(tracker, decimator.stages())};
}

} // namespace hummerlin::lib
