#include "tools/render/refined_render.hpp"

#include "lib/processor.hpp"
#include "tools/render/audio_file_reader.hpp"
#include "transcription/trace_capture.hpp"

#include <utility>
#include <vector>

namespace hummerlin::tools {

bool render_traced(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
                   const ProgressFn& progress, Rendering& out, transcription::TakeTrace& trace,
                   std::string& error) {
    // The revision reads the default method's hops, frame and timing: a take is revised from
    // that method's notes whatever "Fast response" says, which only matters while playing.
    (*processor.params())[lib::ParamIndex::Fast].set_normalized(0.0f);
    // The trace grows as the audio comes: a header's claimed length is no measure of it.
    transcription::TraceCapture capture(processor, 0);
    std::vector<float> audio;
    if (!render(reader, processor, block_size, progress, out, error, &audio)) {
        return false;
    }
    trace = capture.finish(out.sample_rate, out.total_frames);
    trace.audio = std::move(audio);
    return true;
}

bool render_refined(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
                    const ProgressFn& progress, Rendering& rendering,
                    transcription::Transcript& out, std::string& error) {
    transcription::TakeTrace trace;
    if (!render_traced(reader, processor, block_size, progress, rendering, trace, error)) {
        return false;
    }
    out = transcription::refine_take(
        trace, transcription::collect_notes(rendering.events, rendering.total_frames),
        (*processor.params())[lib::ParamIndex::Bend].value_b());
    return true;
}

} // namespace hummerlin::tools
