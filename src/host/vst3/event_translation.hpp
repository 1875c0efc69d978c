#pragma once
// MidiOutEvent -> VST3 event: notes as note events (note id channel * 256 + note when the
// event carries no voice id), pitch bend as a legacy MIDI controller event (controller 129)
// carrying the 14-bit bend number in two 7-bit halves.

#include "lib/midi_out_event.hpp"

#include "pluginterfaces/vst/ivstevents.h"

#include <cstdint>

namespace hummerlin::host::vst3 {

/// The host event for `e` in a block of `num_samples` samples: the offset is limited to the
/// block's last sample (0 for an empty block).
Steinberg::Vst::Event to_vst3_event(const lib::MidiOutEvent& e, std::int32_t num_samples) noexcept;

} // namespace hummerlin::host::vst3
