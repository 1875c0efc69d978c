// Every sample rate hears the same notes in the renderer: a file holding the table's tones of
// one range, one after another, gives at each table rate the notes of 48 kHz, and above 50 kHz
// the onsets, offsets and velocities of the rate the analysis runs at.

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

/// Renders the range's tones, each a table clip, back to back at `rate`.
std::vector<HeardNote> render_range(const tests::RangeTones& range, int rate, const TempDir& dir) {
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
    const auto r = run_renderer(
        {wav, "--set", std::string("bass=") + (range.bass ? "on" : "off"), "--notes", csv}, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<HeardNote> heard;
    for (const CsvNote& n : read_notes_csv(csv)) {
        heard.push_back({n.note, n.velocity, n.onset_s, n.offset_s});
    }
    return heard;
}

TEST(RenderRates, EveryRateHearsTheNotesOf48kHz) {
    const TempDir dir;
    for (const tests::RangeTones& range : tests::TABLE_RANGES) {
        std::map<double, std::vector<HeardNote>> at;
        for (const double rate : tests::TABLE_RATES) {
            at[rate] = render_range(range, static_cast<int>(rate), dir);
        }
        for (const double rate : tests::TABLE_RATES) {
            SCOPED_TRACE(std::to_string(static_cast<int>(rate)) + " Hz, " + range.name);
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
}

} // namespace
} // namespace hummerlin::tools::testing
