/*
 * Turns a traced take into refined notes with an optional bend curve, then into MIDI events.
 * refine_take() fills the Transcript that events_of() walks note by note; event times stay in
 * order because the notes do not overlap.
 */
#include "transcription/transcript.hpp"

#include "lib/processor.hpp"

#include <cmath>

namespace hummerlin::transcription {
Transcript refine_take(const TakeTrace& trace, const std::vector<RenderedNote>& notes, bool bend_on,
                       const RefineRules& rules, const RefineThresholds& limits) {
    Transcript t;
    t.notes = refine_notes(trace, notes, rules, limits);
    t.bend_on = bend_on;
    if (bend_on) {
        t.bend = smoothed_pitch(trace, limits);
    }
    t.hop_size = trace.hop_size;
    return t;
}

std::vector<TimedEvent> events_of(const Transcript& t) {
    const std::size_t hop_size = t.hop_size;
    const bool bend_on = t.bend_on;
    std::vector<TimedEvent> events;
    float last_bend = lib::BEND_CENTRE;
    auto bend_at = [&](std::uint64_t sample, float value) {
        events.push_back({sample, lib::pitch_bend(0, value)});
        last_bend = value;
    };
    auto pitch_at = [&](std::uint64_t hop) { return hop < t.bend.size() ? t.bend[hop] : 0.0f; };
    for (const RenderedNote& n : t.notes) {
        if (bend_on) {
            // The first pitch inside the note, so the note starts already bent.
            float p = 0.0f;
            // Starts at the hop holding the onset and skips unpitched hops; a note with no pitch
            // at all starts centred.
            for (std::uint64_t k = n.onset_sample / hop_size;
                 p == 0.0f && k * hop_size < n.offset_sample; ++k) {
                p = pitch_at(k);
            }
            bend_at(n.onset_sample, p > 0.0f ? lib::bend_value(p, 0, n.note) : lib::BEND_CENTRE);
        }
        events.push_back(
            {n.onset_sample, lib::note_on(0, n.note, static_cast<float>(n.velocity) / 127.0f)});
        if (bend_on) {
            // Begins one hop later so no bend precedes the note-on: with hops of 256, an onset at
            // 300 starts at sample 512.
            for (std::uint64_t k = n.onset_sample / hop_size + 1; k * hop_size < n.offset_sample;
                 ++k) {
                const float p = pitch_at(k);
                if (p <= 0.0f) {
                    continue;
                }
                const float u = lib::bend_value(p, 0, n.note);
                // Compared with the last bend sent, not the previous hop, so a slow drift still
                // gets through once it adds up.
                if (std::fabs(u - last_bend) > lib::BEND_EPSILON) {
                    bend_at(k * hop_size, u);
                }
            }
        }
        events.push_back({n.offset_sample, lib::note_off(0, n.note)});
        if (bend_on && last_bend != lib::BEND_CENTRE) {
            // Centred after the note-off, so the sounding note does not jump.
            bend_at(n.offset_sample, lib::BEND_CENTRE);
        }
    }
    return events;
}

} // namespace hummerlin::transcription
