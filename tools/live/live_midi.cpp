/*
 * Turns one engine event into the three raw bytes of a MIDI channel message. Channel and note are
 * masked to 4 and 7 bits, so an out-of-range value cannot spill into the status byte or set a data
 * byte's top bit.
 */
#include "tools/live/live_midi.hpp"

#include "tools/midi_file_writer.hpp"
#include "tools/note_list.hpp"

namespace hummerlin::tools::live {

MidiBytes midi_bytes(const lib::MidiOutEvent& e) noexcept {
    const auto channel = static_cast<std::uint8_t>(e.channel & 0x0F);
    const auto note = static_cast<std::uint8_t>(e.note & 0x7F);
    MidiBytes m;
    m.size = 3;
    switch (e.kind) {
    case lib::MidiEventKind::NoteOn:
        // Velocity must stay at least 1 here, since MIDI reads a note-on with velocity 0 as a
        // note-off.
        m.data = {static_cast<std::uint8_t>(0x90 | channel), note, note_on_velocity(e.velocity)};
        break;
    case lib::MidiEventKind::NoteOff:
        m.data = {static_cast<std::uint8_t>(0x80 | channel), note, note_off_velocity(e.velocity)};
        break;
    case lib::MidiEventKind::PitchBend: {
        const std::uint16_t b = bend_number(e.value);
        // Low seven bits go first: a centred bend of 8192 (0x2000) becomes 0x00, 0x40.
        m.data = {static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(b & 0x7F),
                  static_cast<std::uint8_t>(b >> 7)};
        break;
    }
    }
    return m;
}

} // namespace hummerlin::tools::live
