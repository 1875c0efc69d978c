#pragma once
// Offline refinement of a recorded take's notes. The real-time engine decides each note with
// no look-ahead; with the whole trace of a file in view its notes can be moved to where the
// sound really starts and stops, and its artefacts at note changes removed. Pure code: no I/O.

#include "transcription/note_list.hpp"
#include "transcription/refine_thresholds.hpp"
#include "transcription/take_trace.hpp"

#include <vector>

namespace hummerlin::transcription {

/// Which rules run; all by default. Turning one off shows what it buys.
struct RefineRules {
    bool onsets = true;
    bool offsets = true;
    bool transitions = true;
    bool octave_flips = true;
    bool restrikes = true;
    bool velocity = true;
    bool audio_octaves = true; // high notes checked against the take's audio, when kept
    bool audio_tones = true;   // low notes too: rumble has no harmonics
};

/// The real-time `notes` (in onset order, monophonic) revised with the whole `trace`. The
/// result is monophonic and in onset order; no note starts before the previous one ends.
std::vector<RenderedNote> refine_notes(const TakeTrace& trace,
                                       const std::vector<RenderedNote>& notes,
                                       const RefineRules& rules = {},
                                       const RefineThresholds& limits = REFINE_THRESHOLDS);

/// A pitch per hop for bend: hop k's value is the pitch (shifted by `trace.pitch_shift`) the
/// voice had at the end of hop k, a median over a few hops; 0 where it had none.
std::vector<float> smoothed_pitch(const TakeTrace& trace,
                                  const RefineThresholds& limits = REFINE_THRESHOLDS);

} // namespace hummerlin::transcription
