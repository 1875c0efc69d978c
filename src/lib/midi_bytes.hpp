#pragma once
// The MIDI 1.0 bytes of an outgoing event, for every consumer that speaks raw MIDI: a MIDI
// file, a host that takes notes as MIDI messages, a legacy controller event. One conversion,
// so every path gives the same velocity and bend bytes for the same event.

#include "lib/midi_out_event.hpp"

#include <array>
#include <cstdint>

namespace hummerlin::lib {

/// Velocity byte of a 0..1 note-on velocity: x 127, rounded half away from zero, limited to
/// 1..127 (a note-on of velocity 0 would be read as a note-off).
std::uint8_t note_on_velocity(float velocity) noexcept;

/// Velocity byte of a 0..1 note-off velocity: x 127, rounded, limited to 0..127.
std::uint8_t note_off_velocity(float velocity) noexcept;

/// 14-bit pitch-bend number of a bend position 0..1: x 16383, rounded half away from zero,
/// limited to 0..16383 (0.5 gives 8192, the centre).
std::uint16_t pitch_bend_number(float value) noexcept;

/// Status byte (with the channel) and two data bytes of `e`.
std::array<std::uint8_t, 3> midi_bytes(const MidiOutEvent& e) noexcept;

} // namespace hummerlin::lib
