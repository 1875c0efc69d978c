#pragma once
// A take's notes, and how they are read from the engine's note-on and note-off events.

#include "transcription/timed_event.hpp"

#include <cstdint>
#include <vector>

namespace hummerlin::transcription {

struct RenderedNote {
    std::uint64_t onset_sample = 0;
    std::uint64_t offset_sample = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 1; // MIDI velocity 1..127
};

/// Notes in onset order from `events` (in output order) of a take `total_frames` long. The
/// output is monophonic, so a note-on while a note is open ends it; a note still open at the
/// end ends there.
std::vector<RenderedNote> collect_notes(const std::vector<TimedEvent>& events,
                                        std::uint64_t total_frames);

} // namespace hummerlin::transcription
