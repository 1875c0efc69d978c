#pragma once
// An output event placed in a whole take rather than in the block that produced it.

#include "lib/midi_out_event.hpp"

#include <cstdint>

namespace hummerlin::transcription {

struct TimedEvent {
    std::uint64_t sample = 0; // index of the sample that produced it
    lib::MidiOutEvent event;
};

} // namespace hummerlin::transcription
