#pragma once
// `--refine`: the engine's pass over the file as in `render`, with its per-hop trace kept,
// followed by the offline refinement of its notes.

#include "tools/render/render.hpp"
#include "transcription/take_trace.hpp"
#include "transcription/transcript.hpp"

#include <cstdint>
#include <string>

namespace hummerlin::tools {

/// Renders `reader` through `processor` (parameters already set) as `render` does, and keeps
/// the engine's trace of every hop with the settings it ran with.
bool render_traced(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
                   const ProgressFn& progress, Rendering& out, transcription::TakeTrace& trace,
                   std::string& error);

/// `render_traced`, then the engine's notes refined on the trace into `out`; bend follows the
/// smoothed pitch when the processor's bend parameter is on. `rendering` keeps the engine's
/// own events.
bool render_refined(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
                    const ProgressFn& progress, Rendering& rendering,
                    transcription::Transcript& out, std::string& error);

} // namespace hummerlin::tools
