#pragma once
// Standard MIDI File (format 0, one track) of a rendering: 480 ticks per quarter note, one
// tempo event of 120 BPM, then the note and pitch-bend events at their sample times, and the
// end of the track at the end of the audio.

#include "tools/render/render.hpp"

#include <cstdint>
#include <string>

namespace hummerlin::tools {

inline constexpr std::uint16_t TICKS_PER_QUARTER = 480;
inline constexpr std::uint32_t MICROSECONDS_PER_QUARTER = 500000; // 120 BPM

/// Tick of a sample: at 120 BPM a second holds 2 x 480 ticks; rounded half away from zero.
std::uint64_t tick_of(std::uint64_t sample, double sample_rate) noexcept;

/// The file's bytes.
std::string build_midi_file(const Rendering& rendering);

} // namespace hummerlin::tools
