#pragma once
// What the engine measured over a whole take, hop by hop, with the settings it ran with.

#include "dsp/engine.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hummerlin::transcription {

/// What the engine measured in one hop. Hop k holds samples [k x hop, (k + 1) x hop); its
/// level describes those samples, its pitch the older half of the frame ending with them.
struct TraceHop {
    float level_db = -120.0f;
    float pitch = 0.0f; // fractional MIDI note before the octave shift; 0 when none
    float confidence = 0.0f;
};

/// The engine's whole trace of a take, with the settings it ran with.
struct TakeTrace {
    double sample_rate = 48000.0;
    std::size_t hop_size = dsp::HOP_SIZE;
    std::size_t frame_size = 2048;
    float gate_db = -45.0f;
    float hold_confidence = 0.3f; // the confidence that keeps a sounding note voiced
    float pitch_shift = 0.0f;     // semitones from trace pitches to note numbers (octave)
    std::uint64_t total_frames = 0;
    std::vector<TraceHop> hops;
    // The take's input mixed to mono, at `sample_rate`, when the caller kept it: the
    // refinement checks high notes against it (4 bytes a sample: 11 MB a minute at 48 kHz).
    std::vector<float> audio;
};

} // namespace hummerlin::transcription
