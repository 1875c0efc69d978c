#pragma once
// MIDI thru, the input side: the events a host sends to the note input port (id 1, "MIDI In"),
// taken into a queue of fixed room in the form the host's note output takes, to be merged
// with Hummerlin's own events when the block's events are delivered.
//
// Conversions, by the dialects the host's note output takes (CLAP_NOTE_DIALECT_* bits):
// - CLAP and MIDI (or a host that does not say): every event goes on unchanged.
// - MIDI only: a CLAP note-on becomes 0x90 with the velocity byte Hummerlin's own notes get
//   (x 127, rounded, 1..127), a note-off or choke 0x80 (0..127); note expressions are dropped.
// - CLAP only: a MIDI note-on (velocity above 0) becomes a CLAP note-on of velocity v / 127, a
//   MIDI note-off (or note-on of velocity 0) a CLAP note-off; other MIDI messages are dropped.
// - neither: nothing is taken.
// Malformed events (short, another port, a channel or key out of range, a status byte missing,
// a data byte above 127, a velocity that is not finite), SysEx and MIDI 2 are not taken either.
//
// Room: a note-on is taken only while the queue keeps room for the note-off of every note-on it
// took that has not ended yet, so the note-off of a note passed on always fits; whatever does
// not fit is dropped and counted, never allocated. A note-off whose note-on was not taken is
// not needed and not taken; a note-off with channel or key -1 ends every matching key held.
//
// Audio thread only (process); set_dialects at activation, while no processing runs.

#include "host/clap/note_out_event.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hummerlin::host::clap {

/// Thru events one block may carry.
inline constexpr std::size_t THRU_QUEUE_EVENTS = 1024;

class ThruQueue {
public:
    void set_dialects(std::uint32_t dialects) noexcept { dialects_ = dialects; }

    /// Takes `e` when it is an event for the note input port (it may be null or anything else).
    void admit(const clap_event_header* e) noexcept;

    std::size_t size() const noexcept { return size_; }
    const NoteOutEvent& operator[](std::size_t i) const noexcept { return events_[i]; }
    /// Empties the queue after delivery; the notes it passed on stay held.
    void clear() noexcept { size_ = 0; }
    /// Forgets every held note (the host was told they ended) and empties the queue.
    void release_all() noexcept;

    /// Events dropped because they did not fit, since the instance was made.
    std::uint64_t dropped() const noexcept { return dropped_; }

private:
    void admit_note(const clap_event_note& n) noexcept;
    void admit_midi(const clap_event_midi& m) noexcept;
    /// A note-on for a held key count; false (and counted) when it does not fit.
    bool take_note_on(std::size_t slot, const NoteOutEvent& e) noexcept;
    /// Every held note-on of the keys that `channel` and `key` match (-1: any) ends.
    void end_held(int channel, int key, const NoteOutEvent& model) noexcept;
    /// Any other event; false (and counted) when it does not fit.
    bool take_other(const NoteOutEvent& e) noexcept;
    void push(const NoteOutEvent& e) noexcept { events_[size_++] = e; }

    std::array<NoteOutEvent, THRU_QUEUE_EVENTS> events_{};
    std::size_t size_ = 0;
    std::array<std::uint8_t, MIDI_CHANNELS * MIDI_KEYS> held_{}; // per key: note-ons not ended
    std::size_t held_total_ = 0; // the room kept for their note-offs
    std::uint64_t dropped_ = 0;
    std::uint32_t dialects_ = 0;
};

} // namespace hummerlin::host::clap
