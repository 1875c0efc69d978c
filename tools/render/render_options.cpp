/*
 * Turns the argument list into a RenderOptions or the first error, and builds the --help text. One
 * left-to-right pass sorts arguments into the input name, flags that stand alone and options that
 * take a value. Checks that need the whole line, such as a missing input, run after that pass.
 * Messages quote the offending text, and the caller adds the program name and picks the exit code.
 */
#include "tools/render/render_options.hpp"

#include "lib/param_values.hpp"
#include "lib/parameter_set.hpp"
#include "lib/parameter_specs.hpp"
#include "tools/common/command_line_value.hpp"

#include <charconv>

namespace hummerlin::tools {
namespace {

// Takes plain decimal digits: from_chars skips no spaces, accepts no plus sign and, for an
// unsigned type, no minus. It stops at the first character it cannot use, so "512x" leaves ptr
// short of end and is refused. "99999999999" sets ec because it does not fit in 32 bits, while "0"
// and "8193" parse but fall outside the limits.
std::optional<std::uint32_t> parse_block_size(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < MIN_BLOCK_SIZE ||
        value > MAX_BLOCK_SIZE) {
        return std::nullopt;
    }
    return value;
}

// The empty options member is what tells the caller that parsing failed.
ParseResult failure(std::string message) {
    return ParseResult{std::nullopt, std::move(message)};
}

} // namespace

// Returns at the first problem, even after --help has been seen, so "--help --bogus" is an error
// and not a help request.
ParseResult parse_arguments(std::span<const std::string_view> args) {
    RenderOptions options;
    bool have_input = false;
    bool options_ended = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" or an empty argument is too short to be an option and becomes the input name.
        // After "--" so does "-take.wav".
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            // A flag is tested, not options.input.empty(), because the first name may itself be an
            // empty string.
            if (have_input) {
                return failure("more than one input file given ('" + options.input + "' and '" +
                               std::string(arg) + "')");
            }
            options.input = std::string(arg);
            have_input = true;
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
            continue;
        }
        if (arg == "--refine") {
            options.refine = true;
            continue;
        }

        // Options that take a value, as "--opt VALUE" or "--opt=VALUE".
        std::string_view name = arg;
        std::optional<std::string_view> value;
        // Splits at the first '=', so "--set=gate=-50" gives the name "--set" and the value
        // "gate=-50". The flags above are compared whole, so "--quiet=1" gets past them and is
        // refused below as unknown.
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        // Checked before a value is fetched, so that an unknown option in last place is reported
        // as unknown and not as lacking a value.
        if (name != "--midi" && name != "--notes" && name != "--set" && name != "--block") {
            return failure("unknown option '" + std::string(name) + "' (see --help)");
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                return failure("option '" + std::string(name) + "' needs a value");
            }
            // The next argument is taken whatever it looks like, which lets a value begin with a
            // dash. Advancing i keeps the loop from reading it again as an argument of its own.
            value = args[++i];
        }

        if (name == "--midi" || name == "--notes") {
            if (value->empty()) {
                return failure("option '" + std::string(name) + "' needs a file name");
            }
            (name == "--midi" ? options.midi_path : options.notes_path) = std::string(*value);
        } else if (name == "--block") {
            const auto block = parse_block_size(*value);
            if (!block) {
                return failure("bad block size '" + std::string(*value) + "' (must be " +
                               std::to_string(MIN_BLOCK_SIZE) + ".." +
                               std::to_string(MAX_BLOCK_SIZE) + ")");
            }
            options.block_size = *block;
        } else {
            ParamSetting setting;
            // An empty string from parse_setting means success; otherwise it is the message to
            // report.
            if (auto problem = parse_setting(*value, setting); !problem.empty()) {
                return failure(std::move(problem));
            }
            options.settings.push_back(setting);
        }
    }

    // Waits until the loop is done because --help or --version may come anywhere on the line.
    if (!options.help && !options.version && !have_input) {
        return failure("no input file given (see --help)");
    }
    // Compares the names as written, so giving "-" to both is refused too.
    if (options.midi_path && options.notes_path && *options.midi_path == *options.notes_path) {
        return failure("--midi and --notes name the same file '" + *options.midi_path + "'");
    }
    return ParseResult{std::move(options), {}};
}

// The block range and default are written out in the literal, so a change to MIN_BLOCK_SIZE,
// MAX_BLOCK_SIZE or DEFAULT_BLOCK_SIZE needs the same change here. The parameter list is appended
// from parameter_list_text().
std::string usage_text() {
    std::string text =
        R"(Usage: hummerlin-render INPUT [--midi OUT.mid] [--notes OUT.csv] [--set ID=VALUE]...
                       [--block N] [--refine] [--quiet]

Turns a sung or hummed recording into MIDI notes with the same engine as the plug-in.

INPUT is any audio file libsndfile reads (WAV, FLAC, OGG, AIFF, ...) at any sample rate.
Mono and stereo files are processed as they are; files with more channels are averaged to
mono first.

Options:
  --midi OUT.mid    write a Standard MIDI File (format 0, 480 ticks per quarter note,
                    120 BPM): note-on, note-off and pitch-bend events at their sample times
  --notes OUT.csv   write one row per note: onset_s,offset_s,note,velocity
                    (times in seconds, note as a MIDI number, velocity 1..127)
  --set ID=VALUE    set a parameter, VALUE in the parameter's own text form, as typed into
                    a host (e.g. --set gate=-50 --set bass=on --set octave=-1); repeatable.
                    A switch takes on/off, true/false, yes/no or 1/0; a number outside the
                    range is limited to it, with a warning
  --block N         host block size in samples, 1..8192 (default 512); the notes do not
                    depend on it
  --refine          revise the notes with the whole file in view (a recorded take, not
                    live input): onsets and offsets where the sound starts and stops,
                    artefacts at note changes and octave flips removed, re-struck notes
                    split, velocity from each attack; bend (with bend=on) from the smoothed
                    pitch. Without it the notes are exactly what the plug-in sends
  --quiet, -q       no progress bar
  --help, -h        show this text
  --version         show the version

Without --midi or --notes the notes are printed as a table (C4 = MIDI note 60).
A note still sounding at the end of the file is ended at the end of the file.
Long files show a progress bar on a terminal.

Parameters:
)";
    text += parameter_list_text();
    text += R"(
Exit status: 0 on success, 2 for bad arguments or an unreadable input file, 1 when an output
file or the standard output cannot be written. Output files are written completely or not
at all; an output that is a FIFO or a device (such as /dev/null) is written to, not replaced,
and "-" is the standard output (for --midi only when it is not a terminal).
)";
    return text;
}

} // namespace hummerlin::tools
