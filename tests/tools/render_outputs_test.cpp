// Where hummerlin-render's outputs go: never over the input or over each other, into FIFOs,
// devices and standard output in place, through a symbolic link to its target, keeping an
// existing file's permissions, and all of them or none.

#include "render_support.hpp"
#include "tools/render/output_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hummerlin::tools::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<ClipNote> NOTES = {{60, 0.1, 0.5}, {64, 0.7, 0.4}};
constexpr double CLIP_S = 1.3;

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A device node of our own, standing in for /dev/null (1,3) or /dev/full (1,7); only root
// may make one.
bool make_device(const std::string& path, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

fs::perms permissions(const std::string& path) {
    return fs::status(path).permissions();
}

// The files of a run into `dir`, as reference: the CSV and the MIDI file of the clip.
struct Reference {
    std::string csv;
    std::string midi;
};

Reference reference_of(const std::string& clip, const TempDir& scratch) {
    TempDir dir;
    const auto r = run_renderer(
        {clip, "-q", "--notes", dir.file("ref.csv"), "--midi", dir.file("ref.mid")}, scratch);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return {read_file(dir.file("ref.csv")), read_file(dir.file("ref.mid"))};
}

class RenderOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        clip = dir.file("take.wav");
        write_clip(clip, 44100, 1, NOTES, CLIP_S);
        take = read_file(clip);
    }

    TempDir dir;
    std::string clip;
    std::string take; // the input's bytes, which no run may change
};

TEST_F(RenderOutputs, AnOutputThatIsTheInputIsRefusedHoweverItIsSpelled) {
    fs::create_symlink(clip, dir.file("link.wav"));
    fs::create_hard_link(clip, dir.file("hard.wav"));
    const std::string here = fs::current_path().string();
    fs::current_path(dir.path());
    for (const std::string& spelling :
         {std::string("take.wav"), std::string("./take.wav"), clip, dir.file("link.wav"),
          dir.file("hard.wav"), dir.file("sub/../take.wav")}) {
        fs::create_directories(dir.file("sub"));
        for (const char* option : {"--midi", "--notes"}) {
            SCOPED_TRACE(std::string(option) + " " + spelling);
            const auto r = run_renderer({"take.wav", "-q", option, spelling}, dir);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
            EXPECT_EQ(read_file(clip), take);
        }
        fs::remove(dir.file("sub"));
    }
    fs::current_path(here);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"hard.wav", "link.wav", "take.wav"}));
}

TEST_F(RenderOutputs, TwoOutputsThatAreOneFileAreRefused) {
    write_text(dir.file("old.mid"), "old");
    fs::create_hard_link(dir.file("old.mid"), dir.file("hard.mid"));
    fs::create_symlink(dir.file("old.mid"), dir.file("link.mid"));
    const struct {
        std::string midi;
        std::string notes;
    } cases[] = {
        {dir.file("a.mid"), dir.file("./a.mid")},            // a new file, spelled twice
        {dir.file("a.mid"), dir.file("sub/../a.mid")},       // through a folder and back
        {dir.file("old.mid"), dir.file("hard.mid")},         // one file under two names
        {dir.file("link.mid"), dir.file("old.mid")},         // a link and its target
        {dir.file("dangling.mid"), dir.file("nowhere.mid")}, // a link to a file to be made
        {"-", "-"},
    };
    fs::create_directories(dir.file("sub"));
    fs::create_symlink(dir.file("nowhere.mid"), dir.file("dangling.mid"));
    const auto before = dir.entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.midi + " and " + c.notes);
        const auto r = run_renderer({clip, "-q", "--midi", c.midi, "--notes", c.notes}, dir);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find("name the same file"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.entries(), before);
        EXPECT_EQ(read_file(dir.file("old.mid")), "old");
    }
}

TEST_F(RenderOutputs, AFifoAndADeviceAreWrittenInPlaceNotReplaced) {
    const Reference ref = reference_of(clip, dir);
    const auto fifo = dir.file("notes.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The read end is open before the run, so that the renderer's open does not wait; the
    // CSV is far smaller than the pipe's buffer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto r = run_renderer({clip, "-q", "--notes", fifo}, dir);
    std::string heard(65536, '\0');
    const ssize_t got = ::read(reader, heard.data(), heard.size());
    ::close(reader);
    heard.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(heard, ref.csv);

    const auto null = dir.file("null");
    if (!make_device(null, 3)) {
        GTEST_SKIP() << "cannot make a device node (not root)";
    }
    const auto d = run_renderer({clip, "-q", "--midi", null}, dir);
    EXPECT_EQ(d.exit_code, 0) << d.err;
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"notes.fifo", "null", "take.wav"}));
}

TEST_F(RenderOutputs, ALinkToAFileUpdatesItsTargetAndAFileKeepsItsPermissions) {
    const Reference ref = reference_of(clip, dir);
    write_text(dir.file("real.csv"), "old");
    fs::permissions(dir.file("real.csv"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.csv", dir.file("link.csv"));
    write_text(dir.file("private.mid"), "old");
    fs::permissions(dir.file("private.mid"), fs::perms::owner_read | fs::perms::owner_write);

    const auto r = run_renderer(
        {clip, "-q", "--notes", dir.file("link.csv"), "--midi", dir.file("private.mid")}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.csv")));
    EXPECT_EQ(read_file(dir.file("real.csv")), ref.csv);
    EXPECT_EQ(permissions(dir.file("real.csv")),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(read_file(dir.file("private.mid")), ref.midi);
    EXPECT_EQ(permissions(dir.file("private.mid")), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"link.csv", "private.mid", "real.csv", "take.wav"}));
}

TEST_F(RenderOutputs, ADashIsStandardOutput) {
    const Reference ref = reference_of(clip, dir);
    const auto notes = run_renderer({clip, "-q", "--notes", "-"}, dir);
    EXPECT_EQ(notes.exit_code, 0) << notes.err;
    EXPECT_EQ(notes.out, ref.csv);
    // Standard output here is a file, not a terminal: the MIDI file may go there too.
    const auto midi = run_renderer({clip, "-q", "--midi", "-", "--notes", dir.file("n.csv")}, dir);
    EXPECT_EQ(midi.exit_code, 0) << midi.err;
    EXPECT_EQ(midi.out, ref.midi);
    EXPECT_EQ(read_file(dir.file("n.csv")), ref.csv);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"n.csv", "take.wav"}));

    // Onto a terminal, a MIDI file would be noise: refused before any work.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string pts = ::ptsname(terminal);
    const auto tty = run_renderer({clip, "-q", "--midi", "-", "--notes", dir.file("t.csv")}, dir,
                                  {"", ">" + pts});
    ::close(terminal);
    EXPECT_EQ(tty.exit_code, 2);
    EXPECT_NE(tty.err.find("standard output is a terminal"), std::string::npos) << tty.err;
    EXPECT_FALSE(fs::exists(dir.file("t.csv")));
}

// Standard output closed: the notes meant for it fail the run, and the other output does
// not stay behind (nor does a file the program opened take the closed stream's place).
TEST_F(RenderOutputs, AClosedStandardOutputFailsTheRunAndLeavesNothing) {
    const auto r =
        run_renderer({clip, "-q", "--notes", "-", "--midi", dir.file("o.mid")}, dir, {"", ">&-"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot write standard output: Bad file descriptor"), std::string::npos)
        << r.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"take.wav"});
}

TEST_F(RenderOutputs, AFailedLastOutputPutsBackTheOneThatLanded) {
    const auto full = dir.file("full");
    if (!make_device(full, 7)) {
        GTEST_SKIP() << "cannot make a device node (not root)";
    }
    write_text(dir.file("old.mid"), "old");
    fs::permissions(dir.file("old.mid"), fs::perms::owner_read | fs::perms::owner_write);
    // An earlier file and a new one, each before the output that cannot be written.
    for (const char* midi : {"old.mid", "new.mid"}) {
        SCOPED_TRACE(midi);
        const auto r = run_renderer({clip, "-q", "--midi", dir.file(midi), "--notes", full}, dir);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_character_file(full));
        EXPECT_EQ(read_file(dir.file("old.mid")), "old");
        EXPECT_EQ(permissions(dir.file("old.mid")), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"full", "old.mid", "take.wav"}));
    }
}

// The renames themselves: a later one failing (the target became a folder after the check)
// puts back every file that had already landed, the earlier contents or no file at all.
TEST(OutputFiles, AFailedRenamePutsBackTheFilesThatLanded) {
    TempDir dir;
    write_text(dir.file("a.mid"), "old a");
    write_text(dir.file("c.csv"), "old c");
    std::vector<Destination> destinations;
    for (const char* name : {"a.mid", "b.mid", "c.csv"}) {
        std::string error;
        auto d = resolve_destination(dir.file(name), error);
        ASSERT_TRUE(d) << error;
        destinations.push_back(*d);
    }
    fs::remove(dir.file("c.csv"));
    fs::create_directory(dir.file("c.csv"));
    const std::array<std::string, 3> contents = {"new a", "new b", "new c"};

    std::string error;
    EXPECT_FALSE(write_destinations(destinations, contents, error));
    EXPECT_NE(error.find("c.csv"), std::string::npos) << error;
    EXPECT_EQ(read_file(dir.file("a.mid")), "old a");
    EXPECT_FALSE(fs::exists(dir.file("b.mid")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.mid", "c.csv"}));
}

} // namespace
} // namespace hummerlin::tools::testing
