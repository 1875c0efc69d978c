/*
 * Filters the host's input events, converts them to a dialect the output takes and queues them
 * within a fixed room. admit sorts events by type; note-ons go through take_note_on, note-offs and
 * chokes through end_held, and the rest through take_other. They share one invariant: size_ +
 * held_total_ never exceeds THRU_QUEUE_EVENTS, which is why end_held can push without a check.
 * Held counts outlast clear, so a note-off in a later block still finds its note-on.
 */
#include "host/clap/thru_queue.hpp"

#include "host/clap/clap_abi_ext.hpp"
#include "host/clap/clap_events.hpp"
#include "lib/midi_bytes.hpp"

#include <cmath>

namespace hummerlin::host::clap {
namespace {

// Both arguments must be in range already: channel 2, key 60 gives 2 x 128 + 60 = 316.
std::size_t slot_of(int channel, int key) noexcept {
    return static_cast<std::size_t>(channel) * MIDI_KEYS + static_cast<std::size_t>(key);
}

bool in_range(int value, int count) noexcept {
    return value >= 0 && value < count;
}

/// `model` for another channel and key.
NoteOutEvent with_key(NoteOutEvent e, int channel, int key) noexcept {
    // Kind, velocity and time stay those of the model; only the address changes, so one note-off
    // can serve as the pattern for many keys.
    if (e.header.type == CLAP_EVENT_MIDI) {
        e.midi.data[0] = static_cast<std::uint8_t>((e.midi.data[0] & 0xF0) | channel);
        e.midi.data[1] = static_cast<std::uint8_t>(key);
    } else {
        e.note.channel = static_cast<std::int16_t>(channel);
        e.note.key = static_cast<std::int16_t>(key);
    }
    return e;
}

/// A host's note event as it goes on unchanged: on output port 0, with its own size.
NoteOutEvent as_passed(const clap_event_note& n) noexcept {
    NoteOutEvent e{};
    e.note = n;
    // The host's header may state a larger size, but only this struct was copied.
    e.note.header.size = sizeof(clap_event_note);
    e.note.port_index = 0;
    return e;
}

/// Data bytes a MIDI 1.0 message of `status` carries; -1 when it cannot travel in one event.
int data_bytes(std::uint8_t status) noexcept {
    if (status < 0xF0) {
        const std::uint8_t kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
        // messages carry two.
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    }
    switch (status) {
    case 0xF0: // SysEx start and end travel as SysEx events
    case 0xF7:
        return -1;
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void ThruQueue::admit(const clap_event_header* e) noexcept {
    if (dialects_ == 0 || e == nullptr) {
        return;
    }
    if (const auto* n = as_core<clap_event_note>(e, CLAP_EVENT_NOTE_ON)) {
        admit_note(*n);
    } else if (const auto* off = as_core<clap_event_note>(e, CLAP_EVENT_NOTE_OFF)) {
        admit_note(*off);
    } else if (const auto* choke = as_core<clap_event_note>(e, CLAP_EVENT_NOTE_CHOKE)) {
        admit_note(*choke);
    } else if (const auto* m = as_core<clap_event_midi>(e, CLAP_EVENT_MIDI)) {
        admit_midi(*m);
    } else if (const auto* x = as_core<clap_event_note_expression>(e, CLAP_EVENT_NOTE_EXPRESSION)) {
        if ((dialects_ & CLAP_NOTE_DIALECT_CLAP) != 0 && x->port_index == 0) {
            NoteOutEvent out{};
            out.expression = *x;
            out.expression.header.size = sizeof(clap_event_note_expression);
            take_other(out);
        }
    }
}

void ThruQueue::admit_note(const clap_event_note& n) noexcept {
    // A NaN or infinite velocity is turned away before it can reach the conversion to a MIDI byte.
    if (n.port_index != 0 || !std::isfinite(n.velocity)) {
        return;
    }
    const bool as_clap = (dialects_ & CLAP_NOTE_DIALECT_CLAP) != 0;
    const auto velocity = static_cast<float>(n.velocity);
    if (n.header.type == CLAP_EVENT_NOTE_ON) {
        if (!in_range(n.channel, MIDI_CHANNELS) || !in_range(n.key, MIDI_KEYS)) {
            return;
        }
        NoteOutEvent out = as_passed(n);
        if (!as_clap) {
            out = midi_message({static_cast<std::uint8_t>(0x90 | n.channel),
                                static_cast<std::uint8_t>(n.key), lib::note_on_velocity(velocity)},
                               n.header.time);
            // midi_message writes flags of 0, so the host's flags are put back.
            out.header.flags = n.header.flags;
        }
        take_note_on(slot_of(n.channel, n.key), out);
        return;
    }
    // Unlike a note-on, a note-off or choke may use -1 as a wildcard for channel or key.
    if ((n.channel != -1 && !in_range(n.channel, MIDI_CHANNELS)) ||
        (n.key != -1 && !in_range(n.key, MIDI_KEYS))) {
        return;
    }
    NoteOutEvent model = as_passed(n);
    if (!as_clap) {
        // Channel and key are placeholders here; with_key fills them in for each key that end_held
        // ends.
        model = midi_message({0x80, 0, lib::note_off_velocity(velocity)}, n.header.time);
        model.header.flags = n.header.flags;
    }
    end_held(n.channel, n.key, model);
}

void ThruQueue::admit_midi(const clap_event_midi& m) noexcept {
    const std::uint8_t status = m.data[0];
    // Running status is not accepted: a first byte below 0x80 gives -1 and the event is refused.
    const int data = status >= 0x80 ? data_bytes(status) : -1;
    // Only bytes the message carries are checked, so a program change is not refused for its third
    // byte.
    if (m.port_index != 0 || data < 0 || (data > 0 && m.data[1] > 0x7F) ||
        (data > 1 && m.data[2] > 0x7F)) {
        return;
    }
    NoteOutEvent passed = midi_message({m.data[0], m.data[1], m.data[2]}, m.header.time);
    passed.header.flags = m.header.flags;
    const bool as_midi = (dialects_ & CLAP_NOTE_DIALECT_MIDI) != 0;
    const std::uint8_t kind = status & 0xF0;
    const int channel = status & 0x0F;
    const int key = m.data[1];
    // These messages start or end no key, so they bypass the held counts.
    if (status >= 0xF0 || (kind != 0x80 && kind != 0x90)) {
        if (as_midi) {
            take_other(passed);
        }
        return;
    }
    const bool on = kind == 0x90 && m.data[2] > 0;
    NoteOutEvent out = passed;
    if (!as_midi) {
        // Velocity byte 100 gives 100 / 127, about 0.79. A note-off keeps its release velocity,
        // scaled the same way.
        const double velocity = kind == 0x80 || on ? m.data[2] / 127.0 : 0.0;
        out = clap_note(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, -1,
                        static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key),
                        velocity, m.header.time);
        out.header.flags = m.header.flags;
    }
    if (on) {
        take_note_on(slot_of(channel, key), out);
    } else {
        end_held(channel, key, out);
    }
}

bool ThruQueue::take_note_on(std::size_t slot, const NoteOutEvent& e) noexcept {
    // The 2 covers this note-on and its later note-off. With size_ + held_total_ at 1022 the note
    // is taken and the sum becomes 1024; at 1023 it is refused. A count of 255 is refused too,
    // since one more would wrap it to 0 and lose the held notes.
    if (held_[slot] == UINT8_MAX || size_ + held_total_ + 2 > THRU_QUEUE_EVENTS) {
        ++dropped_;
        return false;
    }
    ++held_[slot];
    ++held_total_;
    push(e);
    return true;
}

void ThruQueue::end_held(int channel, int key, const NoteOutEvent& model) noexcept {
    // Each held note-on kept room for its note-off, so these always fit.
    if (channel >= 0 && key >= 0) {
        std::uint8_t& held = held_[slot_of(channel, key)];
        // An exact address ends one hold per note-off. The place reserved for it moves from
        // held_total_ to size_, so the sum stays the same.
        if (held > 0) {
            --held;
            --held_total_;
            push(with_key(model, channel, key));
        }
        return;
    }
    for (int c = 0; c < MIDI_CHANNELS; ++c) {
        for (int k = 0; k < MIDI_KEYS; ++k) {
            std::uint8_t& held = held_[slot_of(c, k)];
            if ((channel >= 0 && c != channel) || (key >= 0 && k != key)) {
                continue;
            }
            // A wildcard ends all holds of a matching key, with one note-off per hold: channel -1,
            // key 60 visits key 60 on 16 channels, and a key held twice gets two. KeyOwners counts
            // note-ons the same way and lets a thru key end only at the last one.
            for (; held > 0; --held, --held_total_) {
                push(with_key(model, c, k));
            }
        }
    }
}

bool ThruQueue::take_other(const NoteOutEvent& e) noexcept {
    // Needs one place and may not use those reserved for note-offs, so a flood of controllers
    // cannot leave a note hanging.
    if (size_ + held_total_ + 1 > THRU_QUEUE_EVENTS) {
        ++dropped_;
        return false;
    }
    push(e);
    return true;
}

// Queues no note-offs itself. A host note-off that arrives later for a forgotten note finds a
// count of 0 and adds nothing.
void ThruQueue::release_all() noexcept {
    held_.fill(0);
    held_total_ = 0;
    size_ = 0;
}

} // namespace hummerlin::host::clap
