#pragma once
// MidiOutEvent -> the bytes of a MIDI message on a JACK MIDI port, with the same numbers the
// renderer writes into its files: note-on 0x90 with velocity x 127 (1..127), note-off 0x80
// (0..127), pitch bend 0xE0 with the 14-bit bend number.

#include "lib/midi_out_event.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hummerlin::tools::live {

struct MidiBytes {
    std::array<std::uint8_t, 3> data{};
    std::size_t size = 0;
};

MidiBytes midi_bytes(const lib::MidiOutEvent& e) noexcept;

} // namespace hummerlin::tools::live
