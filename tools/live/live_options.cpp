/*
 * Turns the command line into a LiveOptions value or a single error message, and holds the help
 * text. Arguments are taken from left to right and the first bad one ends the parse, so a caller
 * never receives half-filled options. Nothing is carried out here: flags such as help or version
 * are only recorded for the caller to act on.
 */
#include "tools/live/live_options.hpp"

namespace hummerlin::tools::live {
namespace {

// An empty `options` is what marks a failure; the message says why.
LiveParseResult failure(std::string message) {
    return LiveParseResult{std::nullopt, std::move(message)};
}

} // namespace

LiveParseResult parse_live_arguments(std::span<const std::string_view> args) {
    LiveOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Recording the flag without returning means the rest is still checked: `--help --bogus`
        // is an error, not a help request. The flags are compared with the whole argument, so a
        // form like `--reset=1` matches none of them and is refused below as an unknown option.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        if (arg == "--no-gui") {
            options.no_gui = true;
            continue;
        }
        if (arg == "--reset") {
            options.reset = true;
            continue;
        }
        if (arg == "--list-ports") {
            options.list_ports = true;
            continue;
        }

        std::string_view name = arg;
        std::optional<std::string_view> value;
        // Splits at the first '=' only, so `--set=gate=-50` gives the name `--set` and the value
        // `gate=-50`. An argument without the leading dashes stays whole and is quoted in full by
        // the error below.
        if (const auto eq = arg.find('='); eq != std::string_view::npos && arg.starts_with("--")) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (name != "--connect-input" && name != "--connect-midi" && name != "--set") {
            if (!arg.starts_with("-")) {
                return failure("unexpected argument '" + std::string(arg) + "' (see --help)");
            }
            return failure("unknown option '" + std::string(name) + "' (see --help)");
        }
        // Takes the next argument whatever it looks like, so `--connect-input --no-gui` uses
        // `--no-gui` as the port name. The increment makes the loop skip the consumed value. A
        // bare `--connect-input=` does have a value, an empty one, and does not reach for the next
        // argument.
        if (!value) {
            if (i + 1 >= args.size()) {
                return failure("option '" + std::string(name) + "' needs a value");
            }
            value = args[++i];
        }
        if (name == "--set") {
            ParamSetting setting;
            // An empty string from parse_setting() means success; anything else is the message for
            // the user.
            if (auto problem = parse_setting(*value, setting); !problem.empty()) {
                return failure(std::move(problem));
            }
            options.settings.push_back(setting);
            continue;
        }
        // Reached by `--connect-input=` or by an empty quoted argument.
        if (value->empty()) {
            return failure("option '" + std::string(name) + "' needs a port name");
        }
        (name == "--connect-input" ? options.connect_input : options.connect_midi)
            .emplace_back(*value);
    }
    return LiveParseResult{std::move(options), {}};
}

// The options are described by hand and must be kept in step with parse_live_arguments(), while
// the parameter list is generated. The raw strings are printed exactly as typed, including line
// breaks and column alignment.
std::string live_usage_text() {
    std::string text =
        R"(Usage: hummerlin-live [--connect-input PORT]... [--connect-midi PORT]...
                      [--set ID=VALUE]... [--reset] [--no-gui]
       hummerlin-live --list-ports | --version | --help

Sing into a synth without a DAW: a JACK client named "Hummerlin" that turns the voice at its
audio input into MIDI notes at its MIDI output, with the same engine and window as the
plug-in. Runs on a JACK2 server or on PipeWire's JACK layer (pw-jack hummerlin-live).

Ports:
  Hummerlin:audio_in    the voice (a microphone)
  Hummerlin:midi_out    the notes, for a synth
  Hummerlin:audio_out   silent unless "Pass audio through" is on

Options:
  --connect-input PORT  connect the audio input to PORT, a JACK port name or a regular
                        expression (every match is connected); repeatable. Without it the
                        input goes to the first physical capture port.
  --connect-midi PORT   connect the MIDI output to PORT (name or regular expression);
                        repeatable. Without it the MIDI output is left for you to connect.
  --set ID=VALUE        set a parameter, VALUE in the parameter's own text form (e.g.
                        --set gate=-50 --set bass=on); repeatable; saved with the settings
  --reset               start from the default settings instead of the saved ones
                        (the saved ones are replaced when the program saves)
  --list-ports          list the server's ports and exit
  --no-gui              run without the window (stop with Ctrl+C)
  --version             print the version and exit
  --help, -h            show this text

Settings are kept in $XDG_CONFIG_HOME/hummerlin/live.json (~/.config/hummerlin/live.json);
a file that cannot be read is kept aside as live.json.bad and the defaults are used. A start
that loads settings other than the defaults says which.
Closing the window, Ctrl+C, SIGTERM, SIGHUP (the terminal closed; not under nohup) or losing
the X display end a sounding note and save the settings before the program leaves.

Parameters:
)";
    text += parameter_list_text();
    text += R"(
Exit status: 0 after a normal exit, 1 when no JACK server can be reached, the server goes
away, the connection to the X display is lost or what it prints cannot be written, 2 for bad
arguments.
)";
    return text;
}

} // namespace hummerlin::tools::live
