/*
 * Translates between CLAP's event structs and the plugin's own parameters, transport and notes, in
 * both directions. Incoming events change a parameter or replace the transport. On the way out,
 * queued gestures are sent first, then the core's own notes and the thru notes are merged by time
 * into the host's list. Notes from both sources pass through the shared key owners, which decide
 * whether an event is sent, dropped or preceded by a note-off. The output queues are emptied once
 * delivered.
 */
#include "host/clap/clap_events.hpp"

#include "host/clap/clap_instance.hpp"
#include "host/param_table.hpp"
#include "lib/midi_bytes.hpp"
#include "lib/param_values.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace hummerlin::host::clap {
namespace {

// For an unknown id this returns null and leaves clap_max untouched. CLAP values run up to
// clap_max and parameters are normalized, so callers divide: with a clap_max of 4, a host value of
// 1 becomes 0.25.
lib::Parameter* param_of(ClapInstance& self, clap_id id, double& clap_max) noexcept {
    const auto index = find_param(id);
    if (!index) {
        return nullptr;
    }
    clap_max = HOST_PARAMS[*index].clap_max();
    return &self.core().params().at(*index);
}

// CLAP times are fixed-point integers; a value of half the factor is 0.5 beats.
double beats(clap_beattime t) noexcept {
    return static_cast<double>(t) / CLAP_BEATTIME_FACTOR;
}
double seconds(clap_sectime t) noexcept {
    return static_cast<double>(t) / CLAP_SECTIME_FACTOR;
}

void push(const clap_output_events* out, const clap_event_header& e) noexcept {
    if (out != nullptr && out->try_push != nullptr) {
        out->try_push(out, &e); // a full host list drops the event; nothing to retry with
    }
}

void deliver_gesture(ClapInstance& self, const clap_output_events* out, const GestureEvent& g,
                     std::uint32_t time) noexcept {
    if (g.kind == GestureKind::Value) {
        double max = 1.0;
        if (lib::Parameter* param = param_of(self, g.param_id, max)) {
            // The parameter takes the normalized value, while the event below carries g.value
            // unscaled, in the host's range.
            param->set_normalized(static_cast<float>(g.value / max));
        }
        clap_event_param_value e{};
        e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                    CLAP_EVENT_IS_LIVE};
        e.param_id = g.param_id;
        e.cookie = nullptr;
        // In CLAP, -1 is a wildcard: the value applies to the parameter as a whole, not to one
        // note, port, channel or key.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = g.value;
        push(out, e.header);
        return;
    }
    clap_event_param_gesture e{};
    const std::uint16_t type = g.kind == GestureKind::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                            : CLAP_EVENT_PARAM_GESTURE_END;
    e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, type, CLAP_EVENT_IS_LIVE};
    e.param_id = g.param_id;
    push(out, e.header);
}

/// `m` as the host's note port takes it: pitch bend is a MIDI message in both dialects; notes
/// go as the dialect wants them. A host that takes neither gets nothing.
std::optional<NoteOutEvent> to_note_out(const lib::MidiOutEvent& m, std::uint32_t time,
                                        NoteDialect dialect) noexcept {
    if (dialect == NoteDialect::None) {
        return std::nullopt;
    }
    if (dialect == NoteDialect::Midi || m.kind == lib::MidiEventKind::PitchBend) {
        return midi_message(lib::midi_bytes(m), time);
    }
    // Pitch bend has already returned above, so every kind other than NoteOn becomes a note-off
    // here.
    const std::uint16_t type =
        m.kind == lib::MidiEventKind::NoteOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF;
    // An event without a voice id goes out as -1, which makes the host match it by channel and
    // key.
    return clap_note(type, m.voice_id.value_or(-1), m.channel, m.note,
                     static_cast<double>(m.velocity), time);
}

/// One note port event from `source` on its way out, through the key owners.
void deliver_note_out(ClapInstance& self, const clap_output_events* out, NoteSource source,
                      NoteOutEvent e, std::uint32_t time) noexcept {
    e.header.time = time;
    // Events that key_event does not recognise as keys skip the routing and are pushed as they
    // are.
    if (const auto k = key_event(e)) {
        switch (self.key_owners().route(source, *k)) {
        case KeyRoute::Drop:
            return;
        case KeyRoute::PassAfterNoteOff:
            // The note-off takes the same form as the event it precedes, MIDI or CLAP, and the
            // same time. It must be pushed first, or it would end the new note.
            push(out, note_off_for(*k, e.header.type == CLAP_EVENT_MIDI, time).header);
            break;
        case KeyRoute::Pass:
            break;
        }
    }
    push(out, e.header);
}

} // namespace

bool is_core_transport(const clap_event_header* event) noexcept {
    return as_core<clap_event_transport>(event, CLAP_EVENT_TRANSPORT) != nullptr;
}

// Fields whose flag is missing keep Transport's defaults, so a host that sends no tempo does not
// pass on a meaningless one. Bar and loop positions are in beats and are read only with a beats
// timeline.
Transport to_transport(const clap_event_transport& t) noexcept {
    Transport out;
    if (t.flags & CLAP_TRANSPORT_HAS_TEMPO) {
        out.tempo_bpm = t.tempo;
    }
    if (t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) {
        out.time_sig_numerator = t.tsig_num;
        out.time_sig_denominator = t.tsig_denom;
    }
    out.playing = (t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    out.recording = (t.flags & CLAP_TRANSPORT_IS_RECORDING) != 0;
    if (t.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) {
        out.position_seconds = seconds(t.song_pos_seconds);
    }
    if (t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) {
        out.position_quarters = beats(t.song_pos_beats);
        out.bar_start_quarters = beats(t.bar_start);
        out.bar_number = t.bar_number;
        if (t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) {
            out.loop_start_quarters = beats(t.loop_start_beats);
            out.loop_end_quarters = beats(t.loop_end_beats);
        }
    }
    return out;
}

void apply_input_event(ClapInstance& self, const clap_event_header* event,
                       Transport& transport) noexcept {
    double max = 1.0;
    if (const auto* v = as_core<clap_event_param_value>(event, CLAP_EVENT_PARAM_VALUE)) {
        lib::Parameter* param = param_of(self, v->param_id, max);
        // NaN and infinity are ignored, and the parameter keeps its last value.
        if (param != nullptr && std::isfinite(v->value)) {
            param->set_normalized(static_cast<float>(v->value / max));
        }
    } else if (const auto* m = as_core<clap_event_param_mod>(event, CLAP_EVENT_PARAM_MOD)) {
        lib::Parameter* param = param_of(self, m->param_id, max);
        if (param != nullptr && std::isfinite(m->amount)) {
            param->set_modulation(static_cast<float>(m->amount / max));
        }
    } else if (const auto* t = as_core<clap_event_transport>(event, CLAP_EVENT_TRANSPORT)) {
        // Replaces the whole transport: nothing carries over from the previous event, not even
        // fields this one lacks.
        transport = to_transport(*t);
    }
}

void end_thru_notes(ClapInstance& self, const clap_output_events* out) noexcept {
    const bool as_midi = self.note_dialect() == NoteDialect::Midi;
    // Runs before release_all, with note-offs at time 0 in the form the host's port takes.
    self.key_owners().end_thru(
        [&](const KeyEvent& k) { push(out, note_off_for(k, as_midi, 0).header); });
    self.thru().release_all();
}

void deliver_output(ClapInstance& self, const clap_output_events* out, std::uint32_t start,
                    std::uint32_t frames) noexcept {
    while (const auto g = self.gestures().pop()) {
        deliver_gesture(self, out, *g, start);
    }
    lib::EventQueue& own = self.core().events();
    ThruQueue& thru = self.thru();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < own.size() || j < thru.size()) {
        // Own timings count from start, thru times from the beginning of the block: with start 32,
        // an own event at 10 is due at 42. The 64-bit sum cannot wrap before it is clamped.
        const std::uint32_t own_time =
            i < own.size() ? lib::clamp_to_block(std::uint64_t{start} + own[i].timing, frames) : 0;
        const std::uint32_t thru_time =
            j < thru.size() ? lib::clamp_to_block(thru[j].header.time, frames) : 0;
        // Merges the two queues, relying on each being in time order. On a tie the thru event goes
        // first. An exhausted queue has a placeholder time of 0, so the size tests must decide
        // before the times do.
        if (j < thru.size() && (i == own.size() || thru_time <= own_time)) {
            deliver_note_out(self, out, NoteSource::Thru, thru[j++], thru_time);
        } else if (const auto e = to_note_out(own[i++], own_time, self.note_dialect())) {
            // The index has already advanced in the condition, so an event the dialect cannot take
            // is skipped and the loop still ends.
            deliver_note_out(self, out, NoteSource::Own, *e, own_time);
        }
    }
    own.clear();
    thru.clear();
}

} // namespace hummerlin::host::clap
