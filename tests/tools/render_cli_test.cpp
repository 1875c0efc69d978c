// End-to-end runs of the hummerlin-render binary on generated clips with known notes.

#include "render_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace hummerlin::tools::testing {
namespace {

// A3 C4 E4 G4 C5 with rests longer than the longest default release between them.
const std::vector<ClipNote> CLIP = {
    {57, 0.30, 0.40}, {60, 0.85, 0.40}, {64, 1.40, 0.40}, {67, 1.95, 0.40}, {72, 2.50, 0.50},
};
// The last note stops at 3.0 s. The 0.3 s left over is far longer than the release (about 0.06 s),
// so that note too ends by its release and not by the end of the file.
constexpr double CLIP_LENGTH_S = 3.3;

// A note is reported once its onset has settled: the hop in which it starts and one more until
// the analysis frame holds enough of it to be voiced, then the settle time (three hops at the
// default 32 ms at both rates). It ends after the release time (five hops at the default 53 ms),
// counted from the first unvoiced hop. Reported times must lie within a hop of these.
constexpr double VOICING_HOPS = 2.0;
// A hop of 512 samples lasts 11.61 ms at 44100 Hz and 10.67 ms at 48000 Hz, so 32 ms is 2.76 or
// 3.0 hops.
constexpr double SETTLE_HOPS = 3.0;
// By the same hop lengths 53 ms is 4.56 or 4.97 hops, counted as five at both rates. A changed
// default for either time means working these counts out again.
constexpr double RELEASE_HOPS = 5.0;
constexpr double TOLERANCE_HOPS = 1.0;

struct ClipCase {
    int sample_rate;
    int channels;
    // GoogleTest finds this by argument-dependent lookup and prints it for a failing case, in
    // place of the struct's raw bytes.
    friend void PrintTo(const ClipCase& c, std::ostream* os) {
        *os << c.sample_rate << " Hz, " << c.channels
            << (c.channels == 1 ? " channel" : " channels");
    }
};

class RenderClip : public ::testing::TestWithParam<ClipCase> {};

// Writes the clip with the case's rate and channel count, runs the real binary on it and compares
// the CSV with CLIP entry by entry.
TEST_P(RenderClip, FindsTheKnownNotesAtTheirOnsets) {
    const auto [rate, channels] = GetParam();
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, rate, channels, CLIP, CLIP_LENGTH_S);

    const auto r = run_renderer({clip, "--notes", dir.file("notes.csv")}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string header;
    const auto notes = read_notes_csv(dir.file("notes.csv"), &header);
    EXPECT_EQ(header, "onset_s,offset_s,note,velocity");
    // Fatal, because the loop below indexes notes by CLIP's positions and would read past the end
    // of a shorter result.
    ASSERT_EQ(notes.size(), CLIP.size());

    // The 512.0 keeps this in floating point: the integer division 512 / 48000 would give 0, and
    // every tolerance below would shrink to nothing.
    const double hop_s = 512.0 / rate;
    for (std::size_t i = 0; i < CLIP.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_EQ(notes[i].note, CLIP[i].note);
        // At 48000 Hz the first note is expected at 0.30 + 5 * 0.01067 = 0.353 s, give or take
        // 0.011 s.
        const double onset = CLIP[i].start_s + (VOICING_HOPS + SETTLE_HOPS) * hop_s;
        // With the half hop and the tolerance, a note may end from 4.5 to 6.5 hops after its sound
        // stops. At 48000 Hz the first is expected to end at 0.70 + 5.5 * 0.01067 = 0.759 s.
        const double offset = CLIP[i].start_s + CLIP[i].length_s + (RELEASE_HOPS + 0.5) * hop_s;
        EXPECT_NEAR(notes[i].onset_s, onset, TOLERANCE_HOPS * hop_s);
        EXPECT_NEAR(notes[i].offset_s, offset, TOLERANCE_HOPS * hop_s);
        EXPECT_GE(notes[i].velocity, 1);
        EXPECT_LE(notes[i].velocity, 127);
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndLayouts, RenderClip,
                         ::testing::Values(ClipCase{44100, 1}, ClipCase{48000, 1},
                                           ClipCase{44100, 2}, ClipCase{48000, 2},
                                           ClipCase{48000, 3}),
                         [](const auto& param_info) {
                             // Gives suffixes such as 44100Hz_1ch. GoogleTest needs them unique
                             // and made of letters, digits and underscores.
                             return std::to_string(param_info.param.sample_rate) + "Hz_" +
                                    std::to_string(param_info.param.channels) + "ch";
                         });

// Runs one clip at four block sizes and compares the output files byte for byte. 512 equals the
// hop, 1 and 37 split hops across blocks, and 8192 puts sixteen hops in one block.
TEST(RenderCli, NotesDoNotDependOnTheBlockSize) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 44100, 1, CLIP, CLIP_LENGTH_S);
    std::string reference;
    for (const char* block : {"512", "1", "37", "8192"}) {
        SCOPED_TRACE(std::string("--block ") + block);
        const auto csv = dir.file(std::string("notes-") + block + ".csv");
        const auto midi = dir.file(std::string("notes-") + block + ".mid");
        const auto r = run_renderer({clip, "--block", block, "--notes", csv, "--midi", midi}, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto both = read_file(csv) + read_file(midi);
        // Empty only on the first pass, which sets the reference for the other three.
        if (reference.empty()) {
            reference = both;
            // Without this count, four runs that all found no notes would agree with each other
            // and pass.
            EXPECT_EQ(read_notes_csv(csv).size(), CLIP.size());
        } else {
            EXPECT_EQ(both, reference);
        }
    }
}

// With --refine the notes sit where the sound is, not where the engine could decide.
TEST(RenderCli, RefineMovesNotesToTheSoundWithOctaveShift) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 48000, 1, CLIP, CLIP_LENGTH_S);
    const auto r = run_renderer({clip, "--refine", "--set", "octave=-1", "--set", "bend=on",
                                 "--notes", dir.file("n.csv"), "--midi", dir.file("n.mid")},
                                dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto notes = read_notes_csv(dir.file("n.csv"));
    ASSERT_EQ(notes.size(), CLIP.size());
    const double hop_s = 512.0 / 48000;
    for (std::size_t i = 0; i < CLIP.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        // One octave is twelve semitones: the A3 of the clip, 57, must come out as 45.
        EXPECT_EQ(notes[i].note, CLIP[i].note - 12);
        // Measured from the sound itself, within 21 ms. An unrefined onset comes about five hops
        // (53 ms) after it and would fail here.
        EXPECT_NEAR(notes[i].onset_s, CLIP[i].start_s, 2 * hop_s);
        EXPECT_NEAR(notes[i].offset_s, CLIP[i].start_s + CLIP[i].length_s, 2 * hop_s);
    }
    EXPECT_FALSE(read_file(dir.file("n.mid")).empty());
}

// The octave shift on its own, so that it is seen to work without --refine and with bend left at
// its default.
TEST(RenderCli, OctaveSettingShiftsEveryNote) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 48000, 1, CLIP, CLIP_LENGTH_S);
    const auto r = run_renderer({clip, "--set", "octave=-1", "--notes", dir.file("n.csv")}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto notes = read_notes_csv(dir.file("n.csv"));
    ASSERT_EQ(notes.size(), CLIP.size());
    for (std::size_t i = 0; i < CLIP.size(); ++i) {
        EXPECT_EQ(notes[i].note, CLIP[i].note - 12);
    }
}

// The note would last until 1.2 s but the clip is 1.0 s long. No unvoiced hop comes to start the
// release, so the end of the file has to close the note.
TEST(RenderCli, NoteStillSoundingAtTheEndEndsThere) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 48000, 1, {{62, 0.2, 1.0}}, 1.0); // no silence after the note
    const auto r = run_renderer({clip, "--notes", dir.file("n.csv")}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto notes = read_notes_csv(dir.file("n.csv"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].note, 62);
    // Exact, with no hop of tolerance: the offset is the file's length, 48000 samples at 48000 Hz.
    EXPECT_DOUBLE_EQ(notes[0].offset_s, 1.0);
}

TEST(RenderCli, PrintsATableWithNoteNamesWithoutOutputFiles) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 44100, 1, CLIP, CLIP_LENGTH_S);
    const auto r = run_renderer({clip}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::size_t at = 0;
    for (const char* name : {" A3 ", " C4 ", " E4 ", " G4 ", " C5 "}) {
        // Each search starts where the last name was found, which is what checks the order. After
        // a missing name `at` is npos, so the names after it are reported as missing too.
        at = r.out.find(name, at);
        EXPECT_NE(at, std::string::npos) << name << " missing or out of order in\n" << r.out;
    }
    EXPECT_NE(r.out.find("5 notes"), std::string::npos) << r.out;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"clip.wav"});
}

TEST(RenderCli, BundledExampleGivesItsMelody) {
    for (const bool refine : {false, true}) {
        SCOPED_TRACE(refine ? "--refine" : "default");
        // A new directory for each pass, so the second cannot read the CSV the first one wrote.
        TempDir dir;
        std::vector<std::string> args = {std::string(HUMMERLIN_EXAMPLES_DIR) + "/hummed-melody.wav",
                                         "--notes", dir.file("n.csv")};
        if (refine) {
            args.push_back("--refine");
        }
        const auto r = run_renderer(args, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::vector<int> got;
        for (const auto& n : read_notes_csv(dir.file("n.csv"))) {
            got.push_back(n.note);
        }
        // Only note numbers are compared, not times, so one list serves both modes although
        // --refine moves the onsets.
        EXPECT_EQ(got, (std::vector<int>{60, 62, 64, 65, 67, 64, 60})); // C4 D4 E4 F4 G4 E4 C4
    }
}

} // namespace
} // namespace hummerlin::tools::testing
