#pragma once
// `--refine`: the engine's pass over the file as in `render`, with its per-hop trace kept,
// followed by the offline refinement of its notes. The result is a Rendering like any other,
// so every output format works on it.

#include "tools/render.hpp"
#include "tools/take_refinement.hpp"

#include <cstdint>
#include <string>

namespace hummerlin::tools {

/// The events of `notes`: each note-on (preceded by its bend position when `bend_on`) and
/// note-off, and with bend on the bend following `pitch` (one value per hop) in between,
/// centred after each note.
std::vector<TimedEvent> events_of_notes(const std::vector<RenderedNote>& notes,
                                        const std::vector<float>& pitch, std::size_t hop_size,
                                        bool bend_on);

/// Renders `reader` through `processor` (parameters already set) as `render` does, and keeps
/// the engine's trace of every hop with the settings it ran with.
bool render_traced(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
                   const ProgressFn& progress, Rendering& out, TakeTrace& trace,
                   std::string& error);

/// The real-time `rendering` with its notes revised by `rules` on `trace`; bend follows the
/// smoothed pitch when the processor's bend parameter is on.
Rendering refine_rendering(const Rendering& rendering, const TakeTrace& trace,
                           const lib::ParameterSet& params, const RefineRules& rules = {},
                           const RefineThresholds& limits = REFINE_THRESHOLDS);

/// `render_traced` followed by `refine_rendering`.
bool render_refined(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
                    const ProgressFn& progress, Rendering& out, std::string& error);

} // namespace hummerlin::tools
