/*
 * Carries one command from its arguments to written files or a printed table. run opens the input
 * and checks the outputs before rendering, so a bad name is reported without waiting for the audio
 * to be processed. Rendering yields events, from which the MIDI file is built, and the notes that
 * fill the CSV and the table. Each step that fails reports one message and hands back an exit
 * code, which run returns at once.
 */
#include "tools/render/render_command.hpp"

#include "hummerlin_version.hpp"
#include "lib/processor.hpp"
#include "tools/common/program_main.hpp"
#include "tools/common/standard_output.hpp"
#include "tools/render/audio_file_reader.hpp"
#include "tools/render/csv_writer.hpp"
#include "tools/render/midi_file_writer.hpp"
#include "tools/render/note_table.hpp"
#include "tools/render/output_files.hpp"
#include "tools/render/progress_bar.hpp"
#include "tools/render/refined_render.hpp"
#include "tools/render/render.hpp"
#include "tools/render/render_options.hpp"
#include "transcription/note_list.hpp"
#include "transcription/transcript.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hummerlin::tools {
namespace {

constexpr std::string_view PROGRAM = "hummerlin-render";

// Returning the code lets a caller report and leave in one statement.
int fail(int code, const std::string& message) {
    report_error(PROGRAM, message);
    return code;
}

// As SIGPIPE is ignored in run_render_command, a reader that has gone away shows up here as an
// ordinary failed write.
int print(const std::string& text) {
    std::string error;
    return print_to_stdout(text, error) ? EXIT_OK : fail(EXIT_WRITE_FAILED, error);
}

std::string describe(const AudioFileReader& reader, const std::string& path, double seconds) {
    // Only the numbers pass through this fixed buffer; the path is joined on as a string, so a
    // long one is not cut.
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

struct Output {
    std::string option; // "--midi" or "--notes", for messages
    Destination destination;
};

// Every destination is resolved and checked before the work starts: none may be the input
// or another output, and each must be writable.
int check_outputs(const RenderOptions& options, std::vector<Output>& outputs) {
    std::string error;
    const auto input = identity_of_input(options.input);
    for (const auto& [option, name] :
         {std::pair{"--midi", options.midi_path}, std::pair{"--notes", options.notes_path}}) {
        if (!name) {
            continue;
        }
        // Only the MIDI file is kept off a terminal, since its bytes are binary; the CSV is text
        // and may be shown there.
        if (std::string_view(option) == "--midi" && *name == "-" && isatty(STDOUT_FILENO) == 1) {
            return fail(EXIT_BAD_INPUT,
                        "--midi -: standard output is a terminal; redirect it or name a file");
        }
        auto destination = resolve_destination(*name, error);
        if (!destination) {
            return fail(EXIT_WRITE_FAILED, error);
        }
        // Testing input first matters: two absent identities compare equal, so without it a file
        // still to be made could be taken for the input.
        if (input && destination->identity == input) {
            return fail(EXIT_BAD_INPUT, std::string(option) + " '" + *name +
                                            "' is the input file: not writing over it");
        }
        // The list holds just the outputs accepted so far, so each pair is compared once, when its
        // second member arrives.
        for (const Output& other : outputs) {
            if (same_file(other.destination, *destination)) {
                return fail(EXIT_BAD_INPUT, other.option + " and " + option +
                                                " name the same file ('" + other.destination.name +
                                                "' and '" + *name + "')");
            }
        }
        outputs.push_back({option, std::move(*destination)});
    }
    return EXIT_OK;
}

// Both lists grow together, which keeps each content at the index of its destination, as
// write_destinations expects. The contents are complete before any file is touched.
int write_outputs(const std::vector<Output>& outputs, const Rendering& rendering,
                  const std::vector<transcription::RenderedNote>& notes) {
    std::vector<Destination> destinations;
    std::vector<std::string> contents;
    for (const Output& output : outputs) {
        destinations.push_back(output.destination);
        contents.push_back(output.option == "--midi"
                               ? build_midi_file(rendering)
                               : build_notes_csv(notes, rendering.sample_rate));
    }
    std::string error;
    if (!write_destinations(destinations, contents, error)) {
        return fail(EXIT_WRITE_FAILED, error);
    }
    return EXIT_OK;
}

int run(const ProgramArgs& args) {
    const ParseResult parsed = parse_arguments(args);
    if (!parsed.options) {
        return fail(EXIT_BAD_INPUT, parsed.error);
    }
    const RenderOptions& options = *parsed.options;
    // Help and version are answered before the input is opened or an output checked.
    if (options.help) {
        return print(usage_text());
    }
    if (options.version) {
        return print("hummerlin-render " + std::string(PRODUCT_VERSION) + "\n");
    }

    std::string error;
    const auto reader = AudioFileReader::open(options.input, error);
    if (!reader) {
        return fail(EXIT_BAD_INPUT, error);
    }

    lib::Processor processor;
    // As a host applies a typed-in value: the parsed value becomes a normalised one, and the
    // parameter takes it as it takes any host change (float values land on their step grid).
    apply_settings(options.settings, *processor.params(), PROGRAM);

    std::vector<Output> outputs;
    if (const int code = check_outputs(options, outputs); code != EXIT_OK) {
        return code;
    }

    // This rests on the length the header claims, so it only decides whether to show a bar. A
    // stream claims 0 frames, which gives 0 seconds and no bar.
    const double seconds = static_cast<double>(reader->frames()) / reader->sample_rate();
    // The bar goes to standard error, so it never mixes with a table, CSV or MIDI file sent to
    // standard output.
    ProgressBar bar(progress_wanted(stderr, seconds, options.quiet), stderr);
    Rendering rendering;
    transcription::Transcript refined;
    const ProgressFn progress = [&bar](double fraction) { bar.update(fraction); };
    const bool rendered =
        options.refine ? render_refined(*reader, processor, options.block_size, progress, rendering,
                                        refined, error)
                       : render(*reader, processor, options.block_size, progress, rendering, error);
    if (!rendered) {
        // The bar is erased before the message, which would otherwise follow it on the same line
        // of a terminal.
        bar.finish();
        return fail(EXIT_BAD_INPUT, error);
    }
    bar.finish();

    // Refined notes come ready in the transcript. Otherwise they are paired up from the engine's
    // events, with the total length given as the end of the audio.
    const auto notes = options.refine
                           ? refined.notes
                           : transcription::collect_notes(rendering.events, rendering.total_frames);
    // Only the MIDI file reads the events from here on, so they are exchanged just when one is
    // wanted. total_frames stays as rendered and still sets the end of the track.
    if (options.refine && options.midi_path) {
        rendering.events = transcription::events_of(refined); // the refined notes' own events
    }
    // The table is printed only when no output was named, so "--notes -" puts nothing but CSV on
    // standard output.
    if (!outputs.empty()) {
        return write_outputs(outputs, rendering, notes);
    }
    // Counted from the frames really read, not from the header, so the length printed is right for
    // a stream too.
    const double duration = static_cast<double>(rendering.total_frames) / reader->sample_rate();
    return print(describe(*reader, options.input, duration) +
                 build_note_table(notes, rendering.sample_rate));
}

} // namespace

int run_render_command(int argc, char** argv) {
    // A reader that goes away (`| head`) is an output that cannot be written, reported as
    // such, and the outputs already in place are put back, rather than the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    return run_program(argc, argv, PROGRAM, EXIT_WRITE_FAILED, &run);
}

} // namespace hummerlin::tools
