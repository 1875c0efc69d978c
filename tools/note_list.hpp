#pragma once
// Pairs the rendered note-on and note-off events into notes.

#include "tools/render.hpp"

#include <cstdint>
#include <vector>

namespace hummerlin::tools {

struct RenderedNote {
    std::uint64_t onset_sample = 0;
    std::uint64_t offset_sample = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 1; // MIDI velocity 1..127
};

/// Notes in onset order. The output is monophonic, so a note-on while a note is open ends it.
std::vector<RenderedNote> collect_notes(const Rendering& rendering);

} // namespace hummerlin::tools
