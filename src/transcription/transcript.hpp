#pragma once
// The result of transcribing a take: its notes and the bend that goes with them, and the MIDI
// events they make.

#include "transcription/note_list.hpp"
#include "transcription/take_refinement.hpp"
#include "transcription/timed_event.hpp"

#include <cstddef>
#include <vector>

namespace hummerlin::transcription {

struct Transcript {
    std::vector<RenderedNote> notes; // in onset order, monophonic
    bool bend_on = false;            // whether the events carry pitch bend
    std::vector<float> bend;         // with bend on, the pitch per hop (0: none)
    std::size_t hop_size = dsp::HOP_SIZE;
};

/// The real-time `notes` of the take behind `trace` revised by `rules`, with the smoothed
/// pitch as their bend when `bend_on`.
Transcript refine_take(const TakeTrace& trace, const std::vector<RenderedNote>& notes, bool bend_on,
                       const RefineRules& rules = {},
                       const RefineThresholds& limits = REFINE_THRESHOLDS);

/// The events of `t`: each note-on (preceded by its bend position with bend on) and note-off,
/// and with bend on the bend following the pitch in between, centred after each note.
std::vector<TimedEvent> events_of(const Transcript& t);

} // namespace hummerlin::transcription
