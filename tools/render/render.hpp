#pragma once
// Runs a whole file through a Processor the way a host would: initialize, reset, then one
// process() call per block, in place on a scratch copy of the audio.

#include "lib/midi_out_event.hpp"
#include "lib/processor.hpp"
#include "transcription/timed_event.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hummerlin::tools {

class AudioFileReader;

using transcription::TimedEvent;

struct Rendering {
    double sample_rate = 0.0;
    std::uint64_t total_frames = 0;
    std::vector<TimedEvent> events; // in output order; sample never decreases
};

/// Called now and then with the fraction of the file done, 0..1.
using ProgressFn = std::function<void(double)>;

/// Renders `reader` through `processor` (parameters already set). A note still sounding at
/// the end is ended there: a NoteOff at `total_frames`, and the bend centred if it was away.
/// Returns false with a one-line reason in `error`. With `mono_input`, the input mixed to mono
/// is appended to it as it is read.
bool render(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
            const ProgressFn& progress, Rendering& out, std::string& error,
            std::vector<float>* mono_input = nullptr);

} // namespace hummerlin::tools
