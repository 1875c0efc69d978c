// Every sample rate hears the same notes in the renderer: a file holding the table's tones of
// one range, one after another, gives at each table rate the notes of 48 kHz, and above 50 kHz
// the onsets, offsets and velocities of the rate the analysis runs at; refined takes too.

#include "rate_table.hpp"
#include "render_support.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace hummerlin::tools::testing {
namespace {

using tests::HeardNote;
using tests::Timbre;

constexpr std::array<Timbre, 2> TIMBRES = {Timbre::Sine, Timbre::Voice};

/// Renders the range's tones, each a table clip, back to back at `rate`; with `refine`, the
/// take is refined as well (its trace counts hops in host samples).
std::vector<HeardNote> render_range(const tests::RangeTones& range, int rate, bool refine,
                                    const TempDir& dir) {
    std::vector<double> file;
    for (const int note : range.notes) {
        for (const Timbre timbre : TIMBRES) {
            const std::vector<float> clip = tests::table_clip(timbre, note, rate);
            file.insert(file.end(), clip.begin(), clip.end());
        }
    }
    const std::string wav = dir.file("tones.wav");
    const std::string csv = dir.file("notes.csv");
    write_wav(wav, rate, 1, file);
    std::vector<std::string> args = {wav, "--set", range.bass ? "bass=on" : "bass=off", "--notes",
                                     csv};
    if (refine) {
        args.push_back("--refine");
    }
    const auto r = run_renderer(args, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<HeardNote> heard;
    for (const CsvNote& n : read_notes_csv(csv)) {
        heard.push_back({n.note, n.velocity, n.onset_s, n.offset_s});
    }
    return heard;
}

/// The table's rates through the renderer, for one range, plain or refined.
void expect_every_rate_hears_48khz(const tests::RangeTones& range, bool refine) {
    const TempDir dir;
    std::map<double, std::vector<HeardNote>> at;
    for (const double rate : tests::TABLE_RATES) {
        at[rate] = render_range(range, static_cast<int>(rate), refine, dir);
    }
    for (const double rate : tests::TABLE_RATES) {
        SCOPED_TRACE(std::to_string(static_cast<int>(rate)) + " Hz, " + range.name +
                     (refine ? ", refined" : ""));
        const std::vector<HeardNote>& got = at[rate];
        std::size_t tone = 0;
        for (const int note : range.notes) {
            for (std::size_t t = 0; t < TIMBRES.size(); ++t, ++tone) {
                const double middle_s = static_cast<double>(tone) * tests::TONE_CLIP_S +
                                        tests::TONE_START_S + 0.5 * tests::TONE_LENGTH_S;
                EXPECT_EQ(tests::note_at(got, middle_s), note) << "tone " << tone;
            }
        }
        EXPECT_EQ(tests::hearing_differences(got, at[48000.0], false), "");
        EXPECT_EQ(tests::hearing_differences(got, at[tests::twin_rate(rate)], true), "");
    }
}

TEST(RenderRates, EveryRateHearsTheNotesOf48kHz) {
    for (const tests::RangeTones& range : tests::TABLE_RANGES) {
        expect_every_rate_hears_48khz(range, false);
    }
}

// A refined take moves notes by the trace of every hop: above 50 kHz its hops and frames are
// counted in host samples, so the refined notes too are those of 44.1 or 48 kHz. (In Melody:
// refining moves a Bass note's onset by the short wrong note it may start with, which comes
// or goes with the faintest difference in the input.)
TEST(RenderRates, RefinedTakesToo) {
    expect_every_rate_hears_48khz(tests::TABLE_RANGES[0], true);
}

} // namespace
} // namespace hummerlin::tools::testing
