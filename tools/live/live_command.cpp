/*
 * Runs the live JACK client from its arguments to its exit code. run() first answers the options
 * that only print, then opens the engine, loads and overrides the settings, starts the engine,
 * connects ports and opens the optional window. run_loop() then watches everything from one thread
 * until a signal, a closed window or a lost server ends it. The signal handler reaches the loop
 * through quit_signal alone, and on_display_lost() finds the engine and the settings keeper
 * through two file-level pointers. On the way out a sounding note is ended before the settings are
 * saved.
 */
#include "tools/live/live_command.hpp"

#include "host/jack/jack_ports.hpp"
#include "host/jack/live_engine.hpp"
#include "host/plugin_identity.hpp"
#include "tools/common/program_main.hpp"
#include "tools/common/standard_output.hpp"
#include "tools/live/live_options.hpp"
#include "tools/live/live_settings.hpp"
#include "tools/live/live_window.hpp"

#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace hummerlin::tools::live {
namespace {

using host::jack::AUDIO_IN_PORT;
using host::jack::first_physical_capture;
using host::jack::LiveEngine;
using host::jack::MIDI_OUT_PORT;
using host::jack::open_client;
using host::jack::port_listing;

using Clock = std::chrono::steady_clock;

// Set by the signal handler, read by the main loop: nothing else happens in the handler.
volatile std::sig_atomic_t quit_signal = 0;

extern "C" void on_quit_signal(int signal) {
    quit_signal = signal;
}

// Called before the engine is opened, so that a signal during a slow connection is recorded
// instead of killing the process.
void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = &on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: poll() returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The terminal closed: leave as cleanly as on SIGTERM, unless started to outlive it (nohup).
    struct sigaction inherited {};
    if (sigaction(SIGHUP, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &action, nullptr);
    }
}

std::string signal_name(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

constexpr std::string_view PROGRAM = "hummerlin-live";

void say(const std::string& line) {
    report_error(PROGRAM, line);
}

// The program's result on standard output; failing to write it fails the program.
int print(const std::string& text) {
    std::string error;
    if (print_to_stdout(text, error)) {
        return EXIT_LIVE_OK;
    }
    say(error);
    return EXIT_OUTPUT;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) {
        text += (text.empty() ? "" : ", ") + n;
    }
    return text;
}

// Failing to connect is reported but never ends the program, as the user can still connect the
// ports by hand. Without --connect-input a physical capture port is tried; the MIDI output has no
// such default, so a hint is printed instead.
void make_connections(LiveEngine& engine, const LiveOptions& options) {
    const std::string input = engine.port_name(AUDIO_IN_PORT);
    const std::string midi = engine.port_name(MIDI_OUT_PORT);
    if (options.connect_input.empty()) {
        const std::string capture = first_physical_capture(engine.client());
        // Covers both cases with one message: no capture port was found, or connecting to the one
        // found did not succeed.
        if (capture.empty() || engine.connect_input(capture).empty()) {
            say("no physical capture port to connect " + input +
                " to; connect it yourself or use --connect-input");
        } else {
            say("input " + input + " connected to " + capture +
                " (choose another with --connect-input)");
        }
    }
    for (const std::string& pattern : options.connect_input) {
        const auto done = engine.connect_input(pattern);
        if (done.empty()) {
            say("no audio output port matches '" + pattern + "'; " + input + " left as it is");
        } else {
            say("input " + input + " connected to " + joined(done));
        }
    }
    if (options.connect_midi.empty()) {
        say("MIDI output " + midi + " is not connected: connect it to a synth, e.g. " +
            "jack_connect " + midi + " <synth MIDI input>, or use --connect-midi");
    }
    for (const std::string& pattern : options.connect_midi) {
        const auto done = engine.connect_midi(pattern);
        if (done.empty()) {
            say("no MIDI input port matches '" + pattern + "'; " + midi + " left as it is");
        } else {
            say("MIDI output " + midi + " connected to " + joined(done));
        }
    }
}

// The last steps of every way out: end a sounding note, then save the settings.
void end_note(LiveEngine& engine) {
    if (!engine.stop(std::chrono::milliseconds(1000))) {
        say("the JACK server did not run a last cycle; a sounding note may not have ended");
    }
}

void save_and_report(LiveEngine& engine, SettingsKeeper& keeper) {
    if (const std::string problem = keeper.flush(); !problem.empty()) {
        say(problem);
    }
    // The first xrun is normally announced by run_loop() already, so a total is worth a line only
    // from two on.
    if (const std::uint64_t xruns = engine.xrun_count(); xruns > 1) {
        say(std::to_string(xruns) + " xruns in all");
    }
}

// What the X connection's loss needs to leave cleanly; set while the window exists.
LiveEngine* running_engine = nullptr;
SettingsKeeper* running_keeper = nullptr;

// Leaves the process from inside the callback, so it must do itself what run() would have done
// after the loop. With the server gone there is no cycle left to end a note in, so only the
// settings are saved.
void on_display_lost() {
    say("the connection to the X display was lost; leaving");
    if (running_engine != nullptr && running_keeper != nullptr) {
        if (!running_engine->server_gone()) {
            end_note(*running_engine);
        }
        save_and_report(*running_engine, *running_keeper);
    }
    // _Exit() runs no destructors or atexit handlers, so whatever must reach the disk has to be
    // written before this line.
    std::_Exit(EXIT_SERVER); // Xlib cannot go on, nor can the window be closed
}

int list_ports() {
    std::string error;
    jack_client_t* client = open_client("hummerlin-list", error);
    if (client == nullptr) {
        say(error);
        return EXIT_SERVER;
    }
    // The listing is complete text before the client closes, since port_listing() queries each
    // port through that client.
    const std::string listing = port_listing(client);
    jack_client_close(client);
    return print(listing);
}

// The loop: window events and frames, settings saves, and the flags the JACK threads set.
// Returns the exit code.
int run_loop(LiveEngine& engine, LiveWindow* window, SettingsKeeper& keeper) {
    constexpr auto FRAME = std::chrono::milliseconds(16);
    constexpr int IDLE_POLL_MS = 50;
    Clock::time_point next_frame = Clock::now();
    bool xrun_reported = false;
    for (;;) {
        // Checked before the server's state: when a signal and a server loss coincide, the user's
        // request wins and the exit code is EXIT_LIVE_OK.
        if (quit_signal != 0) {
            return EXIT_LIVE_OK;
        }
        if (engine.server_gone()) {
            const std::string reason = engine.shutdown_reason();
            say("the JACK server went away" + (reason.empty() ? "" : " (" + reason + ")") +
                "; leaving");
            return EXIT_SERVER;
        }
        if (!xrun_reported && engine.xrun_count() > 0) {
            say("JACK reported an xrun (a dropout); further ones are counted and reported at "
                "exit");
            xrun_reported = true;
        }
        if (window != nullptr && window->closed()) {
            return EXIT_LIVE_OK;
        }
        const Clock::time_point now = Clock::now();
        if (const std::string problem = keeper.poll(now); !problem.empty()) {
            say(problem);
        }
        if (window != nullptr && now >= next_frame) {
            window->tick();
            // Counted from now, not from the missed deadline, so late frames are dropped instead
            // of caught up: a tick due at 100 ms that runs at 130 ms puts the next at 146 ms, not
            // 116 ms.
            next_frame = now + FRAME;
        }

        // poll() ignores negative descriptors, so without a window this is a plain sleep of up to
        // 50 ms, which is also how long a lost server can go unnoticed.
        pollfd fds[2] = {{-1, POLLIN, 0}, {-1, POLLIN, 0}};
        int timeout = IDLE_POLL_MS;
        if (window != nullptr) {
            fds[0].fd = window->frame_fd();
            fds[1].fd = window->editor_fd();
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next_frame - Clock::now());
            // A negative timeout would make poll() wait without limit, so an overdue frame must
            // give 0. The cast drops fractions: with 5.7 ms left it waits 5, and the loop then
            // turns with a timeout of 0 until the frame is due.
            timeout = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
        }
        // The result is not needed: a timeout, an event and an interruption all lead to the same
        // checks at the top. A signal landing just before the call is seen once the timeout has
        // run out.
        poll(fds, 2, timeout); // a signal ends it early
        if (window != nullptr) {
            window->handle_events(); // also those Xlib had already read into its queue
        }
    }
}

int run(const ProgramArgs& args) {
    const LiveParseResult parsed = parse_live_arguments(args);
    if (!parsed.options) {
        say(parsed.error);
        return EXIT_ARGUMENTS;
    }
    const LiveOptions& options = *parsed.options;
    if (options.help) {
        return print(live_usage_text());
    }
    if (options.version) {
        return print("hummerlin-live " + std::string(host::PLUGIN_VERSION) + "\n");
    }
    if (options.list_ports) {
        return list_ports();
    }
    // The options above that only print and leave keep the default signal behaviour, so Ctrl+C
    // simply ends them.
    install_signal_handlers();

    std::string error;
    // A signal while connecting makes the connection fail like a missing server: it is
    // reported as what it is.
    std::unique_ptr<LiveEngine> engine;
    if (quit_signal == 0) {
        engine = LiveEngine::open(error);
    }
    // Tested before the null check, so an engine that opened despite the signal is dropped here
    // too, and the exit code is EXIT_LIVE_OK instead of EXIT_SERVER.
    if (quit_signal != 0) {
        say("stopped by " + signal_name(quit_signal) + " while connecting to the JACK server");
        return EXIT_LIVE_OK;
    }
    if (!engine) {
        say(error);
        return EXIT_SERVER;
    }
    lib::ParameterSet& params = engine->params();
    const std::string path = settings_path();
    // Saved settings go in first and --set values after them, so the command line wins over the
    // file.
    const SettingsStart start = load_settings(path, params, options.reset);
    for (const std::string& report : start.reports) {
        say(report);
    }
    // As a host applies a typed-in value; the result is saved like any other change.
    apply_settings(options.settings, params, PROGRAM);
    SettingsKeeper keeper(start.can_save ? path : std::string(), params);
    // Saved at once instead of waiting for the loop, so the typed values are handed over for
    // saving even when the engine then fails to start, a path that skips the final save.
    if (!options.settings.empty()) {
        if (const std::string problem = keeper.flush(); !problem.empty()) {
            say(problem);
        }
    }

    if (!engine->start(error)) {
        say(error);
        return EXIT_SERVER;
    }
    say("running as JACK client " + engine->client_name() + " at " +
        std::to_string(jack_get_sample_rate(engine->client())) + " Hz, " +
        std::to_string(jack_get_buffer_size(engine->client())) + " frames per period");
    // Comes after start() because JACK connects ports only for an active client.
    make_connections(*engine, options);

    std::unique_ptr<LiveWindow> window;
    if (!options.no_gui) {
        // Set before the window opens, because open() receives the callback and the display may be
        // lost from then on; with null pointers on_display_lost() would leave without ending the
        // note or saving.
        running_engine = engine.get();
        running_keeper = &keeper;
        window = LiveWindow::open(engine->core().processor().params(),
                                  engine->core().processor().meter(), &on_display_lost, error);
        if (!window) {
            say(error + "; running without the window (stop with Ctrl+C)");
        }
    }

    const int code = run_loop(*engine, window.get(), keeper);
    // The loop's other result means that the server is gone, and then no last cycle can run to end
    // the note.
    if (code == EXIT_LIVE_OK) {
        end_note(*engine);
    }
    // The window goes before the final save, so nothing done in it can come after what is saved.
    // The pointers are still set here, which keeps on_display_lost() working if the display fails
    // during the closing.
    window.reset();
    save_and_report(*engine, keeper);
    // Cleared before the return destroys the keeper and the engine, so neither pointer is left
    // dangling.
    running_engine = nullptr;
    running_keeper = nullptr;
    return code;
}

} // namespace

int run_live_command(int argc, char** argv) {
    // An exception escaping run() therefore exits with the same code as a missing JACK server.
    return run_program(argc, argv, PROGRAM, EXIT_SERVER, &run);
}

} // namespace hummerlin::tools::live
