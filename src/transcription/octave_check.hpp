#pragma once
// A check of high notes against the take's own audio. The real-time analysis hears pitches up
// to about 1200 Hz; a tone above that (a whistle, an ocarina, a flute's top octave) reaches it
// as its own half, so its notes come out an octave low. With the whole take at hand, the
// audio tells the two apart: a tone an octave higher than the note has nothing at the note's
// own frequency and at its third harmonic, and all its energy at twice the frequency. Near
// that top the estimate also reads up to a semitone flat, which the audio corrects as well.
// Low notes are checked too: the long frame of the bass range hears a pitch now and then in
// rumble (traffic, handling noise below 30 Hz), which has no harmonics to show.

#include "transcription/note_list.hpp"
#include "transcription/refine_thresholds.hpp"
#include "transcription/take_trace.hpp"

#include <vector>

namespace hummerlin::transcription {

/// Raises by an octave each of `notes` (of the take behind `trace`, whose `audio` it reads)
/// whose sound is a tone an octave above it, and moves a high note to the neighbouring
/// semitone that holds its tone. Does nothing when the trace kept no audio.
void raise_octave_errors(const TakeTrace& trace, std::vector<RenderedNote>& notes,
                         const RefineThresholds& limits = REFINE_THRESHOLDS);

/// Removes each of `notes` low enough to be heard in rumble whose audio holds no tone: no
/// more energy at its first harmonics than half-way between them. Does nothing when the
/// trace kept no audio.
void remove_toneless_low_notes(const TakeTrace& trace, std::vector<RenderedNote>& notes,
                               const RefineThresholds& limits = REFINE_THRESHOLDS);

} // namespace hummerlin::transcription
