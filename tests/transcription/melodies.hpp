#pragma once
// Melodies with exact ground truth for the transcription evaluation: scales, leaps, repeated
// notes with short gaps, legato phrases, fast runs and held notes, drawn from a seed so the
// tuning and held-out sets are different tunes of the same kinds.

#include <cstdint>
#include <string>
#include <vector>

namespace hummerlin::eval {

struct TrueNote {
    double onset_s = 0.0;
    double offset_s = 0.0;
    int note = 60;
    int velocity = 100; // MIDI 1..127
};

/// One clip's tune within the note range lo..hi (MIDI numbers), in onset order.
std::vector<TrueNote> make_melody(std::uint32_t seed, int lo, int hi);

/// Length of the clip holding `notes`, with a quiet tail.
double clip_length_s(const std::vector<TrueNote>& notes);

/// A Standard MIDI File playing `notes` on channel 1 with GM `program` (0-based).
std::string melody_midi_file(const std::vector<TrueNote>& notes, int program);

} // namespace hummerlin::eval
