// hummerlin-live when things go wrong: the server stops under a sounding note, the program is
// told to stop under one, and its settings file is damaged or cannot be written.
#include "live_session.hpp"
#include "state_documents.hpp"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace hummerlin::tests::live {
namespace {

using tools::testing::TempDir;
namespace fs = std::filesystem;

// Searches everything recorded so far, so a note that has already ended counts too. That one still
// sounds when this turns true rests on the length of the tone.
bool note_on_arrived(const Recorder& r) {
    for (const auto& e : r.events()) {
        if (is_note_on(e)) {
            return true;
        }
    }
    return false;
}

// The session's program connected and a long tone playing, until its note-on has reached the
// recorder: a note is sounding when the fault comes.
void start_under_a_sounding_note(LiveSession& s, TempDir& dir) {
    ASSERT_TRUE(s.program);
    ASSERT_TRUE(s.wait_connected()) << s.program->err();
    const std::string clip = dir.file("tone.wav");
    tools::testing::write_clip(clip, 48000, 1, {{62, 0.1, 5.0}}, 5.5);
    s.player->load(clip_samples(clip), false);
    s.player->play_now();
    ASSERT_TRUE(wait_for([&] { return note_on_arrived(*s.recorder); }, 5000));
}

// SIGTERM from a service manager, SIGHUP from a terminal closed under the program: either way the
// sounding note ends and the settings are saved.
TEST(LiveFaults, SigtermOrSighupUnderASoundingNoteSendsItsNoteOffAndSavesBeforeLeaving) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
        TempDir dir;
        const fs::path file = dir.path() / "config/hummerlin/live.json";
        fs::create_directories(file.parent_path());
        std::ofstream(file) << R"({"params":{"bend":{"bool":true}},"fields":{}})";
        LiveSession s(dir);
        ASSERT_NO_FATAL_FAILURE(start_under_a_sounding_note(s, dir));
        fs::remove(file); // only the way out writes it again

        s.program->signal(sig);
        EXPECT_EQ(s.program->wait(5000), 0) << s.program->err();
        const auto events = s.recorder->events();
        const auto notes = pair_notes(events, 0);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].note, 62);
        EXPECT_GT(notes[0].offset, notes[0].onset) << "the note was ended";
        // With pitch bend on, the last message puts the bend back in the middle.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().bytes, (std::array<std::uint8_t, 3>{0xE0, 0x00, 0x40}));
        // ... once: the stop closes with the processor's end_all, and nothing after it.
        ASSERT_GE(events.size(), 2u);
        EXPECT_NE(events[events.size() - 2].bytes, events.back().bytes) << "centred twice";
        const std::string saved = tools::testing::read_file(file.string());
        EXPECT_NE(saved.find(R"("bend":{"bool":true})"), std::string::npos) << saved;
    }
}

// Started under nohup, the program inherits SIGHUP ignored and keeps it so: it outlives the
// terminal as asked.
TEST(LiveFaults, AnIgnoredSighupStaysIgnored) {
    TempDir dir;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    sigaction(SIGHUP, &ignore, &before); // inherited by the program started next
    LiveSession s(dir);
    sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(s.program);
    ASSERT_TRUE(s.wait_connected()) << s.program->err();
    s.program->signal(SIGHUP);
    // A handled SIGHUP takes the client off the server within a period or two.
    jack_client_t* c = s.player->client();
    EXPECT_FALSE(
        wait_for([&] { return jack_port_by_name(c, "Hummerlin:audio_in") == nullptr; }, 500))
        << s.program->err();
    s.program->signal(SIGTERM);
    EXPECT_EQ(s.program->wait(5000), 0);
}

TEST(LiveFaults, TheServerStoppingUnderANoteEndsTheProgramWithCode1AndOneReport) {
    TempDir dir;
    LiveSession s(dir);
    ASSERT_NO_FATAL_FAILURE(start_under_a_sounding_note(s, dir));

    s.server.stop();
    EXPECT_EQ(s.program->wait(10000), 1);
    const std::string err = s.program->err();
    EXPECT_EQ(count_of(err, "the JACK server went away"), 1u) << err;
}

// Runs the program until it is connected, then stops it; returns its stderr.
std::string run_once(TempDir& dir, std::vector<std::string> args = {}) {
    // The session lasts for this call only, while `dir` belongs to the caller. A second call with
    // the same folder therefore starts from the settings the first one saved.
    LiveSession s(dir, std::move(args));
    if (!s.program) {
        return {}; // the session has reported why
    }
    EXPECT_TRUE(s.wait_connected()) << s.program->err();
    s.program->signal(SIGTERM);
    EXPECT_EQ(s.program->wait(5000), 0);
    return s.program->err();
}

TEST(LiveFaults, ADamagedSettingsFileIsKeptAsideAndTheDefaultsAreUsed) {
    // The first case stops inside a key; the last is valid JSON but has no "version" or "params".
    // Where a gate value appears it is -60, so a run that salvaged it would save -60 and miss the
    // -45 looked for below.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", R"({"version":"0.1.0","params":{"gate":{"f32":-60.0},"octave":{"i3)"},
        {"empty", ""},
        {"not JSON", "gate = -60\noctave = 1\n"},
        {"JSON but not a settings document", R"({"gate":-60})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "config/hummerlin/live.json";
        fs::create_directories(file.parent_path());
        // The unnamed stream is destroyed at the end of this statement, which flushes the bytes
        // before the program starts. Binary mode keeps them exact for the comparison with the .bad
        // copy.
        std::ofstream(file, std::ios::binary) << c.bytes;

        const std::string err = run_once(dir);
        EXPECT_EQ(count_of(err, "kept as '" + file.string() + ".bad'"), 1u) << err;
        EXPECT_EQ(tools::testing::read_file(file.string() + ".bad"), c.bytes);
        // The program ran on the defaults and left them behind as a valid file.
        const std::string saved = tools::testing::read_file(file.string());
        EXPECT_NE(saved.find(R"("gate":{"f32":-45.0})"), std::string::npos) << saved;
    }
}

TEST(LiveFaults, SettingsSurviveARunAndACommandLineSettingIsKept) {
    TempDir dir;
    run_once(dir, {"--set", "gate=-60", "--set", "octave=1"});
    const std::string err = run_once(dir);
    const std::string file = (dir.path() / "config/hummerlin/live.json").string();
    // One line says what the start took over from the last run.
    EXPECT_EQ(count_of(err, "settings"), 1u) << err;
    EXPECT_EQ(count_of(err, "settings from " + file + ": gate -60 dB, octave +1\n"), 1u) << err;
    const std::string saved = tools::testing::read_file(file);
    EXPECT_NE(saved.find(R"("gate":{"f32":-60.0})"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("octave":{"i32":1})"), std::string::npos) << saved;

    // --reset starts from the defaults, which the run then leaves behind.
    const std::string reset_err = run_once(dir, {"--reset"});
    EXPECT_EQ(reset_err.find("settings from"), std::string::npos) << reset_err;
    EXPECT_EQ(tools::testing::read_file(file), test_support::default_document());
    EXPECT_EQ(run_once(dir).find("settings"), std::string::npos);
}

// A damaged or hostile window size is put back to the default, and the default is what the run
// saves: the bad size never comes back.
TEST(LiveFaults, AnUnusableWindowSizeInTheSettingsIsResetAndNotSavedAgain) {
    for (const char* size : {"[65535,65535]", "[4294967295,1]", "[0,0]"}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const fs::path file = dir.path() / "config/hummerlin/live.json";
        fs::create_directories(file.parent_path());
        std::ofstream(file)
            << R"({"params":{"gate":{"f32":-60.0}},"fields":{"editor-state-2":"{\"size\":)" << size
            << R"(}"}})";
        const std::string err = run_once(dir);
        EXPECT_EQ(count_of(err, "cannot be used, reset to 460 x 660"), 1u) << err;
        const std::string saved = tools::testing::read_file(file.string());
        EXPECT_NE(saved.find(R"(\"size\":[460,660])"), std::string::npos) << saved;
        EXPECT_NE(saved.find(R"("gate":{"f32":-60.0})"), std::string::npos) << saved;
    }
}

// Opening a FIFO to read waits for a writer: the program must start without ever opening it,
// and leave it as it is.
TEST(LiveFaults, ASettingsPathThatIsAFifoIsReportedAndSkipped) {
    TempDir dir;
    const fs::path file = dir.path() / "config/hummerlin/live.json";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const std::string err = run_once(dir, {"--set", "gate=-50"});
    const std::string report = file.string() + "' is not a regular file";
    EXPECT_EQ(count_of(err, report), 1u) << err;
    EXPECT_EQ(err.find("cannot save"), std::string::npos) << err;
    EXPECT_EQ(fs::status(file).type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(file.string() + ".bad"));
}

// ".*" matches every audio output, the program's own among them: its output into its own input
// would be a feedback loop.
TEST(LiveFaults, ConnectingInputToEverythingLeavesOutTheProgramsOwnPorts) {
    TempDir dir;
    LiveSession s(dir, {"--connect-input", ".*"});
    ASSERT_TRUE(s.program);
    ASSERT_TRUE(s.wait_connected()) << s.program->err();
    jack_client_t* c = s.player->client();
    jack_port_t* own_out = jack_port_by_name(c, "Hummerlin:audio_out");
    jack_port_t* capture = jack_port_by_name(c, "system:capture_1");
    ASSERT_NE(own_out, nullptr);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(jack_port_connected(own_out), 0);
    EXPECT_EQ(jack_port_connected_to(capture, "Hummerlin:audio_in"), 1);
    s.program->signal(SIGTERM);
    EXPECT_EQ(s.program->wait(5000), 0);
    EXPECT_EQ(s.program->err().find("Hummerlin:audio_out"), std::string::npos) << s.program->err();
}

TEST(LiveFaults, AnUnwritableSettingsFolderIsReportedOnceAndTheProgramRuns) {
    TempDir dir;
    // A file where the folder should be: no one, root included, can write below it.
    fs::create_directories(dir.path() / "config");
    // The session's own create_directories on "config" still succeeds, since that folder exists;
    // only the level below it is blocked.
    std::ofstream(dir.path() / "config/hummerlin") << "not a folder";

    const std::string err = run_once(dir, {"--set", "gate=-50"});
    EXPECT_EQ(count_of(err, "cannot save the settings"), 1u) << err;
    EXPECT_NE(err.find("running as JACK client"), std::string::npos) << err;
}

TEST(LiveFaults, APeriodSizeChangeUnderANoteEndsItAsAHostReactivationDoes) {
    TempDir dir;
    LiveSession s(dir);
    ASSERT_NO_FATAL_FAILURE(start_under_a_sounding_note(s, dir));

    ASSERT_EQ(jack_set_buffer_size(s.player->client(), 512), 0);
    const auto ended = [&] {
        const auto notes = pair_notes(s.recorder->events(), 0);
        return !notes.empty() && notes.front().offset >= 0;
    };
    EXPECT_TRUE(wait_for(ended, 3000)) << "the sounding note got its note-off";
    // The engine runs on at the new size: the tone, still sung, starts a note again.
    EXPECT_TRUE(wait_for([&] { return pair_notes(s.recorder->events(), 0).size() == 2; }, 3000));
    s.program->signal(SIGTERM);
    EXPECT_EQ(s.program->wait(5000), 0);
}

TEST(LiveFaults, XrunsAreReportedOnceAndCountedAtExit) {
    TempDir dir;
    LiveSession s(dir);
    ASSERT_TRUE(s.program);
    ASSERT_TRUE(s.wait_connected()) << s.program->err();
    s.player->stall(3);
    // The program counts an xrun by the server's next period after it: a few more periods
    // after the last stall and all three are counted.
    std::uint64_t after_stalls = 0;
    EXPECT_TRUE(wait_for(
        [&] {
            if (s.player->stalls_left() > 0) {
                return false;
            }
            if (after_stalls == 0) {
                after_stalls = s.player->periods();
            }
            return s.player->periods() > after_stalls + 4 &&
                   s.program->err().find("JACK reported an xrun") != std::string::npos;
        },
        5000));
    s.program->signal(SIGTERM);
    EXPECT_EQ(s.program->wait(5000), 0);
    const std::string err = s.program->err();
    EXPECT_EQ(count_of(err, "xrun"), 2u) << err; // the first one, and the total at exit
    EXPECT_EQ(count_of(err, "JACK reported an xrun"), 1u) << err;
    EXPECT_NE(err.find(" xruns in all"), std::string::npos) << err;
}

TEST(LiveServer, WithoutAServerTheProgramSaysSoInOneLineAndExits1) {
    TempDir dir;
    // LiveSession would start a server, so the program is launched directly. The name given keeps
    // it from joining a server that happens to run on the machine.
    ChildProgram program(HUMMERLIN_LIVE_BINARY, {"--no-gui"},
                         {"JACK_DEFAULT_SERVER=hummerlin-test-no-such-server",
                          "XDG_CONFIG_HOME=" + dir.file("config")},
                         dir.file("live"));
    EXPECT_EQ(program.wait(10000), 1);
    EXPECT_EQ(program.err(), "hummerlin-live: no JACK server is running (start one with jackd or "
                             "QjackCtl, or run hummerlin-live under PipeWire with pw-jack)\n");
    EXPECT_FALSE(fs::exists(dir.file("config/hummerlin/live.json")));
}

// A signal while the client connects makes libjack's connection fail as if there were no server.
// A frozen server holds the program there.
TEST(LiveServer, ASignalWhileConnectingIsReportedAsItselfNotAsAMissingServer) {
    TempDir dir;
    JackTestServer server;
    std::string why;
    ASSERT_TRUE(server.running(why)) << why;
    server.freeze(true);
    ChildProgram program(
        HUMMERLIN_LIVE_BINARY, {"--no-gui"},
        {"JACK_DEFAULT_SERVER=" + server.name(), "XDG_CONFIG_HOME=" + dir.file("config")},
        dir.file("live"));
    // The program has installed its handlers and reached for the server's socket; the frozen
    // server never answers.
    ASSERT_TRUE(wait_for([&] { return program.holds_a_socket(); }, 10000)) << program.err();
    program.signal(SIGTERM);
    const int code = program.wait(5000);
    server.freeze(false);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(program.err(), "hummerlin-live: stopped by SIGTERM while connecting to the JACK "
                             "server\n");
    EXPECT_FALSE(fs::exists(dir.file("config/hummerlin/live.json")));
}

TEST(LiveServer, WithoutConnectOptionsTheMicrophoneIsConnectedAndTheMidiLeftAsItSays) {
    TempDir dir;
    JackTestServer server;
    std::string why;
    ASSERT_TRUE(server.running(why)) << why;
    // LiveSession passes both connect options, so this test starts the program itself.
    ChildProgram program(
        HUMMERLIN_LIVE_BINARY, {"--no-gui"},
        {"JACK_DEFAULT_SERVER=" + server.name(), "XDG_CONFIG_HOME=" + dir.file("config")},
        dir.file("live"));
    // The signal must wait for the MIDI line, or the program could be stopped before it has
    // printed what is checked below.
    EXPECT_TRUE(
        wait_for([&] { return program.err().find("MIDI output") != std::string::npos; }, 10000));
    program.signal(SIGINT);
    EXPECT_EQ(program.wait(5000), 0);
    const std::string err = program.err();
    EXPECT_NE(err.find("input Hummerlin:audio_in connected to system:capture_1"), std::string::npos)
        << err;
    EXPECT_NE(err.find("MIDI output Hummerlin:midi_out is not connected"), std::string::npos)
        << err;
}

TEST(LiveServer, ListPortsShowsNamesTypesAndDirections) {
    TempDir dir;
    JackTestServer server;
    std::string why;
    ASSERT_TRUE(server.running(why)) << why;
    ChildProgram program(HUMMERLIN_LIVE_BINARY, {"--list-ports"},
                         {"JACK_DEFAULT_SERVER=" + server.name()}, dir.file("list"));
    EXPECT_EQ(program.wait(10000), 0) << program.err();
    const std::string out = program.out();
    EXPECT_NE(out.find("system:capture_1"), std::string::npos) << out;
    // The newline in the needle makes "physical" the last word on the line; the double space in
    // the next one pads "in" to the width of "out".
    EXPECT_NE(out.find("audio out physical\n"), std::string::npos) << out;
    EXPECT_NE(out.find("audio in  physical\n"), std::string::npos) << out;
}

} // namespace
} // namespace hummerlin::tests::live
