/*
 * Runs the command from arguments to exit code. The parsed settings go into a Processor before any
 * audio is rendered; the reader then feeds it through either the plain or the refined render,
 * which fills a Rendering. Notes are taken from that result and end up in the requested files or,
 * when none is named, in a table on standard output. Failures pass through one helper that prints
 * to stderr and hands back the exit code.
 */
#include "tools/render_command.hpp"

#include "hummerlin_version.hpp"
#include "lib/param_values.hpp"
#include "lib/processor.hpp"
#include "tools/atomic_file.hpp"
#include "tools/audio_file_reader.hpp"
#include "tools/csv_writer.hpp"
#include "tools/midi_file_writer.hpp"
#include "tools/note_table.hpp"
#include "tools/progress_bar.hpp"
#include "tools/refined_render.hpp"
#include "tools/render.hpp"
#include "tools/render_options.hpp"
#include "transcription/note_list.hpp"
#include "transcription/transcript.hpp"

#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace hummerlin::tools {
namespace {

// Returns the code it was given so that callers can report and leave in one statement.
int fail(int code, const std::string& message) {
    std::fprintf(stderr, "hummerlin-render: %s\n", message.c_str());
    return code;
}

// The path is joined outside the fixed buffer, so its length is not bounded by the 64 bytes; only
// the numbers are formatted there.
std::string describe(const AudioFileReader& reader, const std::string& path, double seconds) {
    char line[64];
    std::snprintf(line, sizeof line, ": %.2f s, %.0f Hz, ", seconds, reader.sample_rate());
    std::string text = path + line;
    switch (reader.file_channels()) {
    case 1:
        return text + "mono\n";
    case 2:
        return text + "stereo\n";
    default:
        return text + std::to_string(reader.file_channels()) + " channels mixed to mono\n";
    }
}

// Both outputs reach their temporary files before either is moved into place, so a failure
// in the second leaves neither behind.
int write_outputs(const RenderOptions& options, const Rendering& rendering,
                  const std::vector<transcription::RenderedNote>& notes) {
    std::string error;
    // Slots are filled in order of use, not tied to a format: with --notes alone the CSV takes
    // files[0] and used is 1, with both options it takes files[1]. An absent path short-circuits
    // before used++, so the commit loop visits just the slots written.
    std::array<AtomicFile, 2> files;
    std::size_t used = 0;
    if (options.midi_path &&
        !files[used++].write(*options.midi_path, build_midi_file(rendering), error)) {
        return fail(EXIT_WRITE_FAILED, error);
    }
    if (options.notes_path &&
        !files[used++].write(*options.notes_path, build_notes_csv(notes, rendering.sample_rate),
                             error)) {
        return fail(EXIT_WRITE_FAILED, error);
    }
    for (std::size_t i = 0; i < used; ++i) {
        if (!files[i].commit(error)) {
            return fail(EXIT_WRITE_FAILED, error);
        }
    }
    return EXIT_OK;
}

int run(const std::vector<std::string_view>& args) {
    const ParseResult parsed = parse_arguments(args);
    if (!parsed.options) {
        return fail(EXIT_BAD_INPUT, parsed.error);
    }
    const RenderOptions& options = *parsed.options;
    // Handled before the input is opened, since options.input may be empty here. With both flags
    // given, help wins over version.
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return EXIT_OK;
    }
    if (options.version) {
        // The precision argument bounds the print by size(), so the text needs no terminating
        // null; printf expects that argument as an int.
        std::printf("hummerlin-render %.*s\n", static_cast<int>(PRODUCT_VERSION.size()),
                    PRODUCT_VERSION.data());
        return EXIT_OK;
    }

    std::string error;
    const auto reader = AudioFileReader::open(options.input, error);
    if (!reader) {
        return fail(EXIT_BAD_INPUT, error);
    }

    lib::Processor processor;
    // As a host applies a typed-in value: the parsed value becomes a normalised one, and the
    // parameter takes it as it takes any host change (float values land on their step grid).
    for (const auto& setting : options.settings) {
        // Applied in command-line order, so after "--set gate=-50 --set gate=-40" the parameter is
        // left at -40.
        lib::Parameter& param = processor.params()->at(setting.index);
        param.set_normalized(lib::normalize(param.spec(), setting.plain));
    }

    // This length only helps decide whether a bar is shown; the duration printed with the table
    // comes from the rendering's total_frames.
    const double seconds = static_cast<double>(reader->frames()) / reader->sample_rate();
    ProgressBar bar(progress_wanted(stderr, seconds, options.quiet), stderr);
    Rendering rendering;
    transcription::Transcript refined;
    // Holds bar by reference, so bar has to stay alive until rendering returns.
    const ProgressFn progress = [&bar](double fraction) { bar.update(fraction); };
    const bool rendered =
        options.refine ? render_refined(*reader, processor, options.block_size, progress, rendering,
                                        refined, error)
                       : render(*reader, processor, options.block_size, progress, rendering, error);
    if (!rendered) {
        // The bar and the error message share stderr, so the bar is finished before the message is
        // printed.
        bar.finish();
        return fail(EXIT_BAD_INPUT, error);
    }
    bar.finish();

    const auto notes = options.refine
                           ? refined.notes
                           : transcription::collect_notes(rendering.events, rendering.total_frames);
    // The MIDI file is built from rendering, not from notes, so the refined events must replace
    // the engine's before write_outputs runs. The CSV and the table use notes and need no such
    // step.
    if (options.refine && options.midi_path) {
        rendering.events = transcription::events_of(refined); // the refined notes' own events
    }
    if (options.midi_path || options.notes_path) {
        return write_outputs(options, rendering, notes);
    }
    const double duration = static_cast<double>(rendering.total_frames) / reader->sample_rate();
    std::fputs(describe(*reader, options.input, duration).c_str(), stdout);
    std::fputs(build_note_table(notes, rendering.sample_rate).c_str(), stdout);
    return std::fflush(stdout) == 0 ? EXIT_OK : fail(EXIT_WRITE_FAILED, "cannot write the table");
}

} // namespace

// Skips the program name and keeps views into argv, without copying. Any std::exception that
// escapes run ends as a message and exit code 1.
int run_render_command(int argc, char** argv) {
    try {
        std::vector<std::string_view> args;
        for (int i = 1; i < argc; ++i) {
            args.emplace_back(argv[i]);
        }
        return run(args);
    } catch (const std::exception& e) {
        return fail(EXIT_WRITE_FAILED, e.what());
    }
}

} // namespace hummerlin::tools
