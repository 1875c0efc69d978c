/*
 * Turns one outgoing event into three raw MIDI bytes. midi_bytes takes the status nibble from the
 * event kind and passes the 0..1 floats to the scaling helpers. These round with round_to_i32 and
 * then clamp, so a NaN or out-of-range float still ends up as a legal data byte.
 */
#include "lib/midi_bytes.hpp"

#include "lib/param_values.hpp"

#include <algorithm>

namespace hummerlin::lib {
namespace {

std::uint8_t velocity_byte(float velocity, std::int32_t lowest) noexcept {
    // A velocity of 0.5 gives 63.5, which rounds to 64.
    const std::int32_t v = round_to_i32(static_cast<double>(velocity) * 127.0);
    return static_cast<std::uint8_t>(std::clamp(v, lowest, 127));
}

} // namespace

std::uint8_t note_on_velocity(float velocity) noexcept {
    return velocity_byte(velocity, 1);
}

std::uint8_t note_off_velocity(float velocity) noexcept {
    return velocity_byte(velocity, 0);
}

std::uint16_t pitch_bend_number(float value) noexcept {
    const std::int32_t b = round_to_i32(static_cast<double>(value) * 16383.0);
    return static_cast<std::uint16_t>(std::clamp(b, 0, 16383));
}

std::array<std::uint8_t, 3> midi_bytes(const MidiOutEvent& e) noexcept {
    const auto channel = static_cast<std::uint8_t>(e.channel & 0x0F);
    const auto key = static_cast<std::uint8_t>(e.note & 0x7F);
    switch (e.kind) {
    case MidiEventKind::NoteOn:
        return {static_cast<std::uint8_t>(0x90 | channel), key, note_on_velocity(e.velocity)};
    case MidiEventKind::NoteOff:
        return {static_cast<std::uint8_t>(0x80 | channel), key, note_off_velocity(e.velocity)};
    case MidiEventKind::PitchBend:
        break;
    }
    // The low seven bits go first: the centre, 8192, is sent as 0x00 then 0x40.
    const std::uint16_t b = pitch_bend_number(e.value);
    return {static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(b & 0x7F),
            static_cast<std::uint8_t>(b >> 7)};
}

} // namespace hummerlin::lib
