// The pieces of hummerlin-live that need no server: the command line, the MIDI bytes and the
// settings file rules.
#include "lib/midi_bytes.hpp"
#include "render_support.hpp"
#include "tools/live/live_options.hpp"
#include "tools/live/live_settings.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace hummerlin::tools::live {
namespace {

// The vector gives the listed arguments a named, contiguous home for the length of the call. The
// views themselves point at string literals in the tests, which outlive the result.
LiveParseResult parse(std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> v(args);
    return parse_live_arguments(v);
}

// A value may follow its option as the next argument or after an equals sign. A repeated option
// adds to its list in the order given. In "--set=bass=on" only the first equals sign separates
// option from value, which leaves "bass=on" to be split again into ID and value.
TEST(LiveOptions, ReadsEveryOptionInBothForms) {
    const auto r =
        parse({"--connect-input", "system:capture_1", "--connect-input=mic.*", "--connect-midi",
               "fluidsynth:midi_00", "--set", "gate=-50", "--set=bass=on", "--no-gui"});
    // An assertion that ends the test, because the lines below dereference the options; the size
    // check further down guards the indexing in the same way.
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->connect_input, (std::vector<std::string>{"system:capture_1", "mic.*"}));
    EXPECT_EQ(r.options->connect_midi, (std::vector<std::string>{"fluidsynth:midi_00"}));
    ASSERT_EQ(r.options->settings.size(), 2u);
    EXPECT_EQ(r.options->settings[0].plain, -50.0);
    EXPECT_EQ(r.options->settings[1].plain, 1.0);
    EXPECT_TRUE(r.options->no_gui);
    EXPECT_FALSE(r.options->list_ports);
}

// Switch words are taken in upper case too, and 1 and 0 stand for on and off. A number outside its
// range is not a mistake: -99 becomes the lower bound, -70, and the setting carries a warning that
// names both.
TEST(LiveOptions, SwitchWordsAndLimitedNumbersAsTheRendererTakesThem) {
    const auto r = parse({"--set", "bend=YES", "--set", "thru=0", "--set", "gate=-99"});
    ASSERT_TRUE(r.options) << r.error;
    ASSERT_EQ(r.options->settings.size(), 3u);
    EXPECT_EQ(r.options->settings[0].plain, 1.0);
    EXPECT_EQ(r.options->settings[1].plain, 0.0);
    EXPECT_EQ(r.options->settings[2].plain, -70.0);
    EXPECT_EQ(r.options->settings[2].warning, "gate=-99 is outside -70 .. -10 dB; using -70 dB");
}

// Each case pairs one mistake with a piece of the message it must give, so the rest of the wording
// can change freely. "--connect-midi=" does have a value, an empty one, and therefore gets a
// different reason from "--connect-input" with nothing after it.
TEST(LiveOptions, RefusesMistakesWithAReason) {
    const struct {
        std::vector<std::string_view> args;
        const char* reason;
    } cases[] = {
        {{"--connect-input"}, "needs a value"},
        {{"--connect-midi="}, "needs a port name"},
        {{"--set", "gate"}, "ID=VALUE"},
        {{"--set", "loud=3"}, "unknown parameter 'loud'"},
        {{"--set", "octave=9x"}, "does not accept"},
        {{"--set", "bass=maybe"}, "takes on, off, true, false, yes, no, 1 or 0"},
        {{"--set=bend=Onn"}, "'bend' is a switch"},
        {{"--block", "256"}, "unknown option '--block'"},
        {{"input.wav"}, "unexpected argument"},
    };
    for (const auto& c : cases) {
        const auto r = parse_live_arguments(c.args);
        EXPECT_FALSE(r.options) << c.reason;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

// Velocity is scaled by 127, rounded and limited: 0.5 gives 63.5 and so 64, while 1.5 stops at
// 127. A note-on at 0 is raised to 1, since MIDI reads a note-on with velocity 0 as a note-off. A
// bend is a 14-bit number sent low seven bits first: the middle, 8192, is 0x00 0x40, and the top,
// 16383, is 0x7F 0x7F.
TEST(LiveMidi, BytesMatchTheRenderersNumbers) {
    const struct {
        lib::MidiEventKind kind;
        std::uint8_t note;
        float velocity;
        float value;
        std::array<std::uint8_t, 3> bytes;
    } cases[] = {
        {lib::MidiEventKind::NoteOn, 60, 100.0f / 127.0f, 0.5f, {0x90, 60, 100}},
        {lib::MidiEventKind::NoteOn, 72, 0.0f, 0.5f, {0x90, 72, 1}}, // never a note-off
        {lib::MidiEventKind::NoteOn, 48, 1.5f, 0.5f, {0x90, 48, 127}},
        {lib::MidiEventKind::NoteOff, 60, 0.5f, 0.5f, {0x80, 60, 64}},
        {lib::MidiEventKind::PitchBend, 0, 0.0f, 0.5f, {0xE0, 0x00, 0x40}},
        {lib::MidiEventKind::PitchBend, 0, 0.0f, 1.0f, {0xE0, 0x7F, 0x7F}},
        {lib::MidiEventKind::PitchBend, 0, 0.0f, 0.0f, {0xE0, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        lib::MidiOutEvent e;
        e.kind = c.kind;
        e.note = c.note;
        e.velocity = c.velocity;
        e.value = c.value;
        // The note is converted to int for the message because a std::uint8_t would be streamed as
        // a character.
        EXPECT_EQ(lib::midi_bytes(e), c.bytes) << static_cast<int>(c.kind) << " " << int(c.note);
    }
}

TEST(LiveSettings, PathFollowsXdgConfigHomeOrHome) {
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, which may invalidate the string that getenv returned.
    const std::string saved = old_xdg != nullptr ? old_xdg : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(settings_path(), "/tmp/cfg/hummerlin/live.json");
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // not absolute: ignored
    ::setenv("HOME", "/home/singer", 1);
    EXPECT_EQ(settings_path(), "/home/singer/.config/hummerlin/live.json");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings_path(), "/home/singer/.config/hummerlin/live.json");
    // If the variable was not set at the start, the unsetenv above has already put it back that
    // way.
    if (old_xdg != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    }
}

// The time is passed to poll, so the test steps over the debounce without sleeping. The poll at t0
// meets the changed octave and writes nothing; the one a full DEBOUNCE later finds it unchanged
// since and writes the file.
TEST(LiveSettings, SavedValuesComeBackAndAChangeIsSavedOnceItSettles) {
    testing::TempDir dir;
    const std::string path = dir.file("deep/er/live.json");
    {
        // Gate and window size are set before the keeper is built and the octave after it; the
        // load further down shows that the file holds all three.
        lib::ParameterSet params;
        params[lib::ParamIndex::Gate].set_plain(-52.0);
        params.editor_state()->set_size({500, 700});
        SettingsKeeper keeper(path, params);
        const auto t0 = SettingsKeeper::Clock::now();
        params[lib::ParamIndex::Octave].set_plain(1.0);
        EXPECT_EQ(keeper.poll(t0), "");
        EXPECT_FALSE(std::filesystem::exists(path)) << "a change still moving is not saved";
        EXPECT_EQ(keeper.poll(t0 + SettingsKeeper::DEBOUNCE), "");
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    // A fresh set starts at the defaults, so the values checked below can only have come from the
    // file.
    lib::ParameterSet loaded;
    const SettingsStart start = load_settings(path, loaded);
    EXPECT_EQ(start.reports,
              (std::vector<std::string>{"settings from " + path +
                                        ": gate -52 dB, octave +1, window 500 x 700"}));
    EXPECT_TRUE(start.can_save);
    EXPECT_EQ(loaded[lib::ParamIndex::Gate].base_plain(), -52.0);
    EXPECT_EQ(loaded[lib::ParamIndex::Octave].base_plain(), 1.0);
    EXPECT_EQ(loaded.editor_state()->size(), (lib::EditorSize{500, 700}));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("deep/er")),
                            std::filesystem::directory_iterator()),
              1);
}

// A missing file differs from a damaged one: there is nothing to report or to keep aside as
// ".bad", and saving stays allowed so that this run can create the file.
TEST(LiveSettings, AMissingFileIsTheFirstRunAndSaysNothing) {
    testing::TempDir dir;
    lib::ParameterSet params;
    const SettingsStart start = load_settings(dir.file("none/live.json"), params);
    EXPECT_TRUE(start.reports.empty());
    EXPECT_TRUE(start.can_save);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none/live.json.bad")));
}

TEST(LiveSettings, TheSettingsThatDifferFromTheDefaultsReadAsTheCommandLineSetsThem) {
    lib::ParameterSet params;
    EXPECT_EQ(non_default_settings(params), "");
    params[lib::ParamIndex::Octave].set_plain(1.0);
    params[lib::ParamIndex::Bend].set_plain(1.0);
    EXPECT_EQ(non_default_settings(params), "octave +1, bend on");
    // Bend is still on from above and has to show up again. Split is set after the octave but is
    // listed before it, so the text does not follow the order in which the values were set.
    params[lib::ParamIndex::Octave].set_plain(-2.0);
    params[lib::ParamIndex::Conf].set_plain(0.75);
    params[lib::ParamIndex::Split].set_plain(100.0);
    params.editor_state()->set_size({800, 900});
    EXPECT_EQ(non_default_settings(params),
              "split 100 cents, conf 0.75, octave -2, bend on, window 800 x 900");
}

// A FIFO (or a device, or a folder) where the file should be: opening it to read would wait
// for a writer, and saving would replace it. It is reported, and left alone either way.
TEST(LiveSettings, APathThatIsNotARegularFileIsNeitherReadNorReplaced) {
    // A reset has no use for the file's contents, but the path must be checked all the same, since
    // a later save would go to it.
    for (const bool reset : {false, true}) {
        for (const char* kind : {"fifo", "folder"}) {
            SCOPED_TRACE(std::string(kind) + (reset ? " with --reset" : ""));
            testing::TempDir dir;
            const std::string path = dir.file("live.json");
            // Wrapped in a std::string to compare the text; two char pointers would be compared by
            // address.
            if (std::string(kind) == "fifo") {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            } else {
                std::filesystem::create_directory(path);
            }
            lib::ParameterSet params;
            const SettingsStart start = load_settings(path, params, reset);
            EXPECT_FALSE(start.can_save);
            ASSERT_EQ(start.reports.size(), 1u);
            EXPECT_NE(start.reports[0].find("'" + path + "' is not a regular file"),
                      std::string::npos)
                << start.reports[0];
            // Saving makes its own check of the path and does not rely on the caller having looked
            // at can_save.
            std::string error;
            EXPECT_FALSE(save_settings(path, params, error));
            EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
            SettingsKeeper keeper("", params);
            // Changed after the keeper is built, so the flush comes with a setting that differs
            // from what the keeper started with.
            params[lib::ParamIndex::Gate].set_plain(-50.0);
            EXPECT_EQ(keeper.flush(), "");
            // Asking for the type does not open the path, so a FIFO cannot block the test here.
            const auto type = std::filesystem::status(path).type();
            EXPECT_EQ(type, std::string(kind) == "fifo" ? std::filesystem::file_type::fifo
                                                        : std::filesystem::file_type::directory);
            // The single entry is the FIFO or folder itself: neither a ".bad" copy nor a temporary
            // file was left beside it.
            EXPECT_EQ(dir.entries().size(), 1u);
        }
    }
}

// A number is limited to the nearer bound, so octave 40 becomes 2, but an unusable window size
// goes back to the default as a whole. Both corrections share one report. The second report lists
// what differs from the defaults, which is why the gate and octave appear there and the window
// does not.
TEST(LiveSettings, OutOfRangeValuesAndAnUnusableWindowSizeAreLimitedAndSaid) {
    testing::TempDir dir;
    const std::string path = dir.file("live.json");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is loaded. The editor state is JSON held in a JSON string, hence the escaped
    // quotes inside it.
    std::ofstream(path) << R"({"params":{"octave":{"i32":40},"gate":{"f32":-60.0}},"fields":)"
                        << R"({"editor-state-2":"{\"size\":[65535,65535]}"}})";
    lib::ParameterSet params;
    const SettingsStart start = load_settings(path, params);
    EXPECT_EQ(start.reports,
              (std::vector<std::string>{
                  "settings file '" + path +
                      "': the window size 65535 x 65535 cannot be used, reset to 460 x 660; "
                      "octave was out of range and limited to it",
                  "settings from " + path + ": gate -60 dB, octave +2"}));
    EXPECT_EQ(params.editor_state()->size(), lib::EditorState::DEFAULT_SIZE);
    EXPECT_EQ(params[lib::ParamIndex::Octave].base_plain(), 2.0);
}

// The file is valid and asks for octave 1, so a set without any changed setting proves that it was
// not applied. Saving stays allowed, which lets the defaults replace the old file.
TEST(LiveSettings, ResetKeepsTheDefaultsAndSaysSo) {
    testing::TempDir dir;
    const std::string path = dir.file("live.json");
    std::ofstream(path) << R"({"params":{"octave":{"i32":1}},"fields":{}})";
    lib::ParameterSet params;
    const SettingsStart start = load_settings(path, params, /*reset=*/true);
    EXPECT_TRUE(start.can_save);
    ASSERT_EQ(start.reports.size(), 1u);
    EXPECT_NE(start.reports[0].find("--reset"), std::string::npos) << start.reports[0];
    EXPECT_EQ(non_default_settings(params), "");
}

} // namespace
} // namespace hummerlin::tools::live
