#include "transcription/transcript.hpp"

#include "lib/processor.hpp"

#include <cmath>

namespace hummerlin::transcription {
namespace {

lib::MidiOutEvent note_event(lib::MidiEventKind kind, std::uint8_t note, float velocity) {
    lib::MidiOutEvent e;
    e.kind = kind;
    e.note = note;
    e.velocity = velocity;
    return e;
}

lib::MidiOutEvent bend_event(float value) {
    lib::MidiOutEvent e;
    e.kind = lib::MidiEventKind::PitchBend;
    e.value = value;
    return e;
}

} // namespace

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
    float last_bend = 0.5f;
    auto bend_at = [&](std::uint64_t sample, float value) {
        events.push_back({sample, bend_event(value)});
        last_bend = value;
    };
    auto pitch_at = [&](std::uint64_t hop) { return hop < t.bend.size() ? t.bend[hop] : 0.0f; };
    for (const RenderedNote& n : t.notes) {
        if (bend_on) {
            // The first pitch inside the note, so the note starts already bent.
            float p = 0.0f;
            for (std::uint64_t k = n.onset_sample / hop_size;
                 p == 0.0f && k * hop_size < n.offset_sample; ++k) {
                p = pitch_at(k);
            }
            bend_at(n.onset_sample, p > 0.0f ? lib::bend_value(p, 0, n.note) : 0.5f);
        }
        events.push_back({n.onset_sample, note_event(lib::MidiEventKind::NoteOn, n.note,
                                                     static_cast<float>(n.velocity) / 127.0f)});
        if (bend_on) {
            for (std::uint64_t k = n.onset_sample / hop_size + 1; k * hop_size < n.offset_sample;
                 ++k) {
                const float p = pitch_at(k);
                if (p <= 0.0f) {
                    continue;
                }
                const float u = lib::bend_value(p, 0, n.note);
                if (std::fabs(u - last_bend) > lib::BEND_EPSILON) {
                    bend_at(k * hop_size, u);
                }
            }
        }
        events.push_back({n.offset_sample, note_event(lib::MidiEventKind::NoteOff, n.note, 0.5f)});
        if (bend_on && last_bend != 0.5f) {
            bend_at(n.offset_sample, 0.5f);
        }
    }
    return events;
}

} // namespace hummerlin::transcription
