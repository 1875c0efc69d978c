/*
 * Feeds the input through the processor one block at a time and gathers the events that come out.
 * Event times are relative to their block and become positions in the whole input by adding the
 * frames already done. The same buffers and queue serve every block, so whatever is to be kept is
 * copied out before the next read. After the last block the processor is asked to end what is
 * still open.
 */
#include "tools/render/render.hpp"

#include "lib/flush_denormals.hpp"
#include "tools/render/audio_file_reader.hpp"

#include <array>

namespace hummerlin::tools {
bool render(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
            const ProgressFn& progress, Rendering& out, std::string& error,
            std::vector<float>* mono_input) {
    out = Rendering{};
    out.sample_rate = reader.sample_rate();
    processor.initialize(static_cast<float>(reader.sample_rate()));
    processor.reset();

    const std::uint32_t channels = reader.layout_channels();
    std::vector<float> storage(static_cast<std::size_t>(block_size) * channels);
    // Each channel has block_size samples of its own. With one channel the second pointer is
    // merely the end of the storage and must not be read through.
    std::array<float*, 2> pointers{storage.data(), storage.data() + block_size};
    lib::EventQueue queue(lib::max_events(block_size));

    const double expected = static_cast<double>(reader.frames());
    for (;;) {
        const std::uint32_t n = reader.read(pointers.data(), block_size, error);
        // Zero frames mean either the end or a failure, and only error tells them apart, so
        // callers must pass it in empty.
        if (n == 0) {
            if (!error.empty()) {
                return false;
            }
            break;
        }
        // This has to come before process(), which works in place on these buffers.
        if (mono_input != nullptr) {
            for (std::uint32_t i = 0; i < n; ++i) {
                float sum = 0.0f;
                for (std::uint32_t c = 0; c < channels; ++c) {
                    sum += pointers[c][i];
                }
                mono_input->push_back(sum / static_cast<float>(channels));
            }
        }
        queue.clear();
        {
            // The plug-in's floating-point mode, so a voice with subnormal hiss gives the
            // plug-in's pitches here too.
            const lib::ScopedFlushDenormals ftz;
            processor.process(lib::AudioBlock{pointers.data(), channels, n}, queue);
        }
        for (const auto& e : queue) {
            // total_frames does not yet include this block: with 1024 frames done, a timing of 10
            // becomes sample 1034.
            out.events.push_back({out.total_frames + e.timing, e});
        }
        out.total_frames += n;
        // A stream has no known length, so its progress is never reported and nothing is divided
        // by zero.
        if (progress && expected > 0.0) {
            progress(static_cast<double>(out.total_frames) / expected);
        }
    }
    if (out.total_frames == 0) {
        error = reader.seekable() ? "the input holds no audio"
                                  : "no audio could be read from the input stream (a format "
                                    "read by seeking, such as CAF, needs a file, not a pipe)";
        return false;
    }
    // What the file's end leaves open is closed there, as a host stopping playback would.
    queue.clear();
    processor.end_all(0, queue);
    for (const auto& e : queue) {
        out.events.push_back({out.total_frames, e});
    }
    return true;
}

} // namespace hummerlin::tools
