#pragma once
// One event for the note output port, ready to push to the host: a CLAP note or note
// expression event, or a MIDI message. Hummerlin's own notes and the events passed through
// from the note input port take this one form, so one path merges, checks and delivers them.

#include "host/clap/clap_abi.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace hummerlin::host::clap {

union NoteOutEvent {
    clap_event_header header;
    clap_event_note note;
    clap_event_note_expression expression;
    clap_event_midi midi;
};

inline constexpr int MIDI_CHANNELS = 16;
inline constexpr int MIDI_KEYS = 128;

/// A note starting or ending on one key of one channel, whatever the dialect it came in.
struct KeyEvent {
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    bool on = false;
};

/// The key event `e` is: a CLAP note-on, note-off or choke with a channel and a key, or a MIDI
/// note-on (velocity above 0) or note-off; nothing for anything else.
std::optional<KeyEvent> key_event(const NoteOutEvent& e) noexcept;

/// A CLAP note event of `type` on output port 0.
NoteOutEvent clap_note(std::uint16_t type, std::int32_t note_id, std::uint8_t channel,
                       std::uint8_t key, double velocity, std::uint32_t time) noexcept;

/// A MIDI message on output port 0.
NoteOutEvent midi_message(const std::array<std::uint8_t, 3>& bytes, std::uint32_t time) noexcept;

/// A note-off (velocity 0) for `k`'s key, as a MIDI message or as a CLAP note event.
NoteOutEvent note_off_for(const KeyEvent& k, bool as_midi, std::uint32_t time) noexcept;

} // namespace hummerlin::host::clap
