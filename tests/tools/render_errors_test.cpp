// Bad input to hummerlin-render: one line on stderr naming the problem, exit code 2, and no
// output file, finished or temporary, left behind.

#include "render_support.hpp"

#include "hummerlin_version.hpp"
#include "tools/render/render_options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace hummerlin::tools::testing {
namespace {

// One refused command line. `name` becomes the suffix of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args; // "CLIP" and "JUNK" stand for the prepared files
    const char* message;           // part of the expected error line
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

// Values are given both as a separate argument and joined with '=', so both spellings are covered.
// The block sizes 0 and 8193 lie just outside the sizes 1 and 8192 that the block size test runs
// with.
const ErrorCase ERROR_CASES[] = {
    {"MissingFile", {"nothing-here.wav"}, "cannot read '"},
    {"NotAudio", {"JUNK"}, "cannot read '"},
    {"NoInput", {}, "no input file"},
    {"TwoInputs", {"CLIP", "CLIP"}, "more than one input"},
    {"UnknownOption", {"CLIP", "--loud"}, "unknown option '--loud'"},
    {"UnknownParameter", {"CLIP", "--set", "volume=3"}, "unknown parameter 'volume'"},
    {"SetWithoutValue", {"CLIP", "--set", "gate"}, "--set needs ID=VALUE"},
    {"RejectedNumber", {"CLIP", "--set", "gate=loud"}, "'gate' does not accept the value 'loud'"},
    {"UnitWithoutSpace", {"CLIP", "--set", "gate=-50dB"}, "does not accept the value '-50dB'"},
    {"SwitchMaybe", {"CLIP", "--set", "bass=maybe"}, "takes on, off, true, false, yes, no, 1 or 0"},
    {"SwitchTwo", {"CLIP", "--set", "bend=2"}, "'bend' is a switch"},
    {"SwitchEmpty", {"CLIP", "--set=thru="}, "'thru' is a switch"},
    {"BlockZero", {"CLIP", "--block", "0"}, "bad block size '0'"},
    {"BlockTooLarge", {"CLIP", "--block=8193"}, "bad block size '8193'"},
    {"BlockNotANumber", {"CLIP", "--block", "12x"}, "bad block size '12x'"},
    {"BlockNegative", {"CLIP", "--block", "-4"}, "bad block size '-4'"},
    {"OptionMissingValue", {"CLIP", "--block"}, "'--block' needs a value"},
};

class RenderError : public ::testing::TestWithParam<ErrorCase> {};

// Asks for both output files along with the bad arguments, then checks the exit code, the single
// error line and what is left in the directory.
TEST_P(RenderError, RefusesWithOneLineAndNoOutput) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 44100, 1, {{60, 0.1, 0.5}}, 0.8);
    std::ofstream(dir.file("junk.txt")) << "not audio at all\n";

    // The output options come first and the case's arguments last. OptionMissingValue depends on
    // it: with "--midi" after it, "--block" would no longer be the last word and could take that
    // as its value.
    std::vector<std::string> args = {"--midi", dir.file("out.mid"), "--notes", dir.file("out.csv")};
    for (const auto& a : GetParam().args) {
        // Only a whole argument equal to CLIP or JUNK is replaced; everything else is passed on as
        // written.
        args.push_back(a == "CLIP" ? clip : a == "JUNK" ? dir.file("junk.txt") : a);
    }
    const auto r = run_renderer(args, dir);

    EXPECT_EQ(r.exit_code, 2);
    // rfind with position 0 can match only at the start of the text, so this checks a prefix
    // without searching the rest.
    EXPECT_EQ(r.err.rfind("hummerlin-render: ", 0), 0u) << r.err;
    // One newline in all, and that one at the very end, means exactly one complete line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Only the two prepared inputs remain. A program that created an output before it checked its
    // arguments would leave a third entry.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"clip.wav", "junk.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderError, ::testing::ValuesIn(ERROR_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The MIDI path can be written but the CSV's directory does not exist. The run must fail as a
// whole and leave no MIDI file either, with exit code 1 where a bad command line gives 2.
TEST(RenderWriteFailure, LeavesNeitherOutputBehind) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 44100, 1, {{60, 0.1, 0.5}}, 0.8);
    const auto r = run_renderer(
        {clip, "--midi", dir.file("out.mid"), "--notes", dir.file("no-such-dir/out.csv")}, dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("cannot write '"), std::string::npos) << r.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"clip.wav"});
}

// The command line's own words for a switch, and numbers outside the range limited with a
// warning that names the value used; the run goes on as with that value.
TEST(RenderSettings, SwitchWordsInAnyCaseAndLimitedNumbersWithAWarning) {
    // Mixed case and surrounding spaces are part of what is accepted: " off " counts as off.
    // `plain` is the number the switch must turn into.
    const struct {
        const char* text;
        double plain;
    } words[] = {{"on", 1},    {"ON", 1},    {"True", 1}, {"yes", 1}, {"1", 1},
                 {" off ", 0}, {"FALSE", 0}, {"No", 0},   {"0", 0}};
    for (const auto& w : words) {
        // A new setting for each word. A reused one could still hold the 1 of the word before and
        // hide a word that set nothing.
        ParamSetting setting;
        // Calls the parser directly, without running the program; an empty result means the text
        // was accepted.
        EXPECT_EQ(parse_setting(std::string("bend=") + w.text, setting), "") << w.text;
        EXPECT_EQ(setting.plain, w.plain) << w.text;
        EXPECT_EQ(setting.warning, "") << w.text;
    }

    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 44100, 1, {{60, 0.1, 0.5}}, 0.8);
    const auto limited = run_renderer(
        {clip, "-q", "--set", "gate=-99", "--set", "octave=40", "--notes", dir.file("a.csv")}, dir);
    EXPECT_EQ(limited.exit_code, 0) << limited.err;
    // The whole of stderr is compared, so this also shows that -q keeps the warnings and that they
    // follow the order of the command line.
    EXPECT_EQ(limited.err, "hummerlin-render: warning: gate=-99 is outside -70 .. -10 dB; using "
                           "-70 dB\nhummerlin-render: warning: octave=40 is outside -2 .. 2; "
                           "using 2\n");
    const auto same = run_renderer(
        {clip, "-q", "--set", "gate=-70", "--set", "octave=2", "--notes", dir.file("b.csv")}, dir);
    // The limits themselves, -70 and 2, are inside the range and give no warning.
    EXPECT_EQ(same.err, "");
    // Equal notes show that the limited values were really used and not just named in the warning:
    // -99 ran as -70, and 40 as 2.
    EXPECT_EQ(read_file(dir.file("a.csv")), read_file(dir.file("b.csv")));
}

TEST(RenderHelp, PrintsUsageAndSucceeds) {
    TempDir dir;
    const auto r = run_renderer({"--help"}, dir);
    EXPECT_EQ(r.exit_code, 0);
    // Help needs no input file and goes to standard output, with the usage line first.
    EXPECT_EQ(r.out.rfind("Usage: hummerlin-render INPUT", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("ended at the end of the file"), std::string::npos);
    EXPECT_NE(r.out.find("octave"), std::string::npos);
}

TEST(RenderVersion, PrintsTheProductVersion) {
    TempDir dir;
    // Alone, and in place of the input file that is otherwise required.
    for (const auto& args : {std::vector<std::string>{"--version"},
                             std::vector<std::string>{"--quiet", "--version"}}) {
        const auto r = run_renderer(args, dir);
        EXPECT_EQ(r.exit_code, 0);
        // Compared in full, so nothing else may be printed, and --quiet must not silence the
        // version.
        EXPECT_EQ(r.out, "hummerlin-render " + std::string(PRODUCT_VERSION) + "\n");
        EXPECT_EQ(r.err, "");
    }
}

} // namespace
} // namespace hummerlin::tools::testing
