#pragma once
// Offline refinement of a recorded take's notes. The real-time engine decides each note with
// no look-ahead; with the whole trace of a file in view its notes can be moved to where the
// sound really starts and stops, and its artefacts at note changes removed. Pure code: no I/O.

#include "tools/note_list.hpp"
#include "tools/refine_thresholds.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hummerlin::tools {

/// What the engine measured in one hop. Hop k holds samples [k x hop, (k + 1) x hop); its
/// level describes those samples, its pitch the older half of the frame ending with them.
struct TraceHop {
    float level_db = -120.0f;
    float pitch = 0.0f; // fractional MIDI note before the octave shift; 0 when none
    float confidence = 0.0f;
};

/// The engine's whole trace of a file, with the settings it ran with.
struct TakeTrace {
    double sample_rate = 48000.0;
    std::size_t hop_size = 512;
    std::size_t frame_size = 2048;
    float gate_db = -45.0f;
    float hold_confidence = 0.3f; // the confidence that keeps a sounding note voiced
    float pitch_shift = 0.0f;     // semitones from trace pitches to note numbers (octave)
    std::uint64_t total_frames = 0;
    std::vector<TraceHop> hops;
};

/// Which rules run; all by default. Turning one off shows what it buys.
struct RefineRules {
    bool onsets = true;
    bool offsets = true;
    bool transitions = true;
    bool octave_flips = true;
    bool restrikes = true;
    bool velocity = true;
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

} // namespace hummerlin::tools
