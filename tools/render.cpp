/*
 * Feeds an audio file block by block through the processor and collects its MIDI events with
 * sample positions counted from the start of the file. After the last block it adds the events
 * that end a note still sounding and centre the bend.
 */
#include "tools/render.hpp"

#include "tools/audio_file_reader.hpp"

#include <array>

namespace hummerlin::tools {
namespace {

// Closes what the file's end leaves open, as a host stopping playback would.
void end_at_file_end(lib::Processor& processor, Rendering& out) {
    lib::MidiOutEvent e;
    if (processor.sounding_note() >= 0) {
        e.kind = lib::MidiEventKind::NoteOff;
        e.note = static_cast<std::uint8_t>(processor.sounding_note());
        e.velocity = 0.5f;
        out.events.push_back({out.total_frames, e});
    }
    if (processor.last_bend() != 0.5f) {
        // Reset so that the note-off's fields do not carry over into the bend event.
        e = {};
        e.kind = lib::MidiEventKind::PitchBend;
        e.value = 0.5f;
        out.events.push_back({out.total_frames, e});
    }
}

} // namespace

bool render(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
            const ProgressFn& progress, Rendering& out, std::string& error) {
    out = Rendering{};
    out.sample_rate = reader.sample_rate();
    if (!processor.initialize(static_cast<float>(reader.sample_rate()))) {
        error = "unsupported sample rate " + std::to_string(reader.sample_rate()) + " Hz";
        return false;
    }
    processor.reset();

    const std::uint32_t channels = reader.layout_channels();
    std::vector<float> storage(static_cast<std::size_t>(block_size) * channels);
    // With a single channel the second pointer is one past the end of the storage and must not be
    // used.
    std::array<float*, 2> pointers{storage.data(), storage.data() + block_size};
    // A block appends at most a pending note-off plus four events per completed hop.
    lib::EventQueue queue(1 + 4 * (block_size / dsp::MIN_HOP_SIZE + 1));

    const double expected = static_cast<double>(reader.frames());
    for (;;) {
        const std::uint32_t n = reader.read(pointers.data(), block_size, error);
        if (n == 0) {
            // A return of 0 means either the end or a failure, and only the text tells them apart,
            // so error must be empty when render() is called.
            if (!error.empty()) {
                return false;
            }
            break;
        }
        queue.clear();
        processor.process(lib::AudioBlock{pointers.data(), channels, n}, queue);
        for (const auto& e : queue) {
            // Event times are relative to their block: with blocks of 512, timing 10 in the third
            // block becomes 1034. The total therefore grows only after this loop.
            out.events.push_back({out.total_frames + e.timing, e});
        }
        out.total_frames += n;
        // A length of 0 means unknown, as with a pipe, and then no progress is reported.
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
    end_at_file_end(processor, out);
    return true;
}

} // namespace hummerlin::tools
