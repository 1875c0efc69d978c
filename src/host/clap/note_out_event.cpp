/*
 * Reduces CLAP and MIDI note events to one key form and builds events in either form, so later
 * steps can treat both alike. key_event reads a KeyEvent out of an event, and note_off_for goes
 * the other way through the same two builders that make other events.
 */
#include "host/clap/note_out_event.hpp"

namespace hummerlin::host::clap {

std::optional<KeyEvent> key_event(const NoteOutEvent& e) noexcept {
    if (e.header.type == CLAP_EVENT_MIDI) {
        const std::uint8_t kind = e.midi.data[0] & 0xF0;
        if (kind != 0x80 && kind != 0x90) {
            return std::nullopt;
        }
        // The low four bits are the channel. Bytes 0x93, 60, 0 give channel 3, key 60, off,
        // because a MIDI note-on with velocity 0 means note-off.
        return KeyEvent{static_cast<std::uint8_t>(e.midi.data[0] & 0x0F),
                        static_cast<std::uint8_t>(e.midi.data[1] & 0x7F),
                        kind == 0x90 && e.midi.data[2] > 0};
    }
    const std::uint16_t type = e.header.type;
    if (type != CLAP_EVENT_NOTE_ON && type != CLAP_EVENT_NOTE_OFF &&
        type != CLAP_EVENT_NOTE_CHOKE) {
        return std::nullopt;
    }
    // Checked before the narrowing casts below, where a wildcard -1 would turn into 255 and pass
    // for a real key.
    if (e.note.channel < 0 || e.note.channel >= MIDI_CHANNELS || e.note.key < 0 ||
        e.note.key >= MIDI_KEYS) {
        return std::nullopt;
    }
    return KeyEvent{static_cast<std::uint8_t>(e.note.channel),
                    static_cast<std::uint8_t>(e.note.key), type == CLAP_EVENT_NOTE_ON};
}

NoteOutEvent clap_note(std::uint16_t type, std::int32_t note_id, std::uint8_t channel,
                       std::uint8_t key, double velocity, std::uint32_t time) noexcept {
    NoteOutEvent e{};
    e.note.header = {sizeof(clap_event_note), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.note.note_id = note_id;
    e.note.port_index = 0;
    e.note.channel = channel;
    e.note.key = key;
    e.note.velocity = velocity;
    return e;
}

NoteOutEvent midi_message(const std::array<std::uint8_t, 3>& bytes, std::uint32_t time) noexcept {
    NoteOutEvent e{};
    e.midi.header = {sizeof(clap_event_midi), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.midi.port_index = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        e.midi.data[i] = bytes[i];
    }
    return e;
}

NoteOutEvent note_off_for(const KeyEvent& k, bool as_midi, std::uint32_t time) noexcept {
    if (as_midi) {
        return midi_message({static_cast<std::uint8_t>(0x80 | k.channel), k.key, 0}, time);
    }
    // Note id -1 leaves the id open, so channel and key alone select the note.
    return clap_note(CLAP_EVENT_NOTE_OFF, -1, k.channel, k.key, 0.0, time);
}

} // namespace hummerlin::host::clap
