// Every sample rate hears the same notes, as a host receives them through either face: at each
// table rate a tone gives the notes 48 kHz gives, and above 50 kHz the onsets, offsets and
// velocities of the rate the analysis runs at; every note-on is paired and every event lies
// inside its block.

#include "face_driver.hpp"
#include "rate_table.hpp"
#include "stream_ledger.hpp"

#include <gtest/gtest.h>

#include <map>

namespace hummerlin::abi_test {
namespace {

using lib::ParamIndex;
using tests::HeardNote;
using tests::Timbre;

constexpr std::uint32_t BLOCK = 480; // no divisor of a hop, so hops end inside blocks

struct Tone {
    const tests::RangeTones* range;
    int note;
    Timbre timbre;
};

std::vector<Tone> table_tones() {
    std::vector<Tone> tones;
    for (const tests::RangeTones& range : tests::TABLE_RANGES) {
        for (const int note : range.notes) {
            for (const Timbre timbre : {Timbre::Sine, Timbre::Voice}) {
                tones.push_back({&range, note, timbre});
            }
        }
    }
    return tones;
}

/// Each table tone as the host hears it at `rate`, after a host reset, one tone after another
/// on one activation.
std::vector<std::vector<HeardNote>> hear_table(FaceDriver& face, double rate) {
    std::vector<std::vector<HeardNote>> heard;
    EXPECT_TRUE(face.activate(rate, DRIVER_MAX_BLOCK));
    for (const Tone& tone : table_tones()) {
        SCOPED_TRACE(tests::table_case(rate, *tone.range, tone.note, tone.timbre));
        face.automate(ParamIndex::Bass, tone.range->bass ? 1.0 : 0.0);
        face.reset();
        const std::vector<float> clip = tests::table_clip(tone.timbre, tone.note, rate);
        StreamLedger ledger;
        for (std::size_t start = 0; start < clip.size(); start += BLOCK) {
            const auto n =
                static_cast<std::uint32_t>(std::min<std::size_t>(BLOCK, clip.size() - start));
            ledger.block(face.process(clip.data() + start, n, false), n, start);
        }
        EXPECT_TRUE(ledger.faults().empty()) << ledger.faults().front();
        EXPECT_EQ(ledger.sounding(), -1) << "the tone's note still sounds after it";
        std::vector<HeardNote> notes;
        for (const auto& [time, e] : ledger.events()) {
            const double t = static_cast<double>(time) / rate;
            if (e.kind == HostEventKind::NoteOn) {
                notes.push_back({e.key, e.velocity, t});
            } else if (e.kind == HostEventKind::NoteOff && !notes.empty()) {
                notes.back().offset_s = t;
            }
        }
        heard.push_back(notes);
    }
    EXPECT_TRUE(face.stop());
    return heard;
}

TEST(SampleRates, BothFacesHearTheNotesOf48kHzAtEveryRate) {
    const std::vector<Tone> tones = table_tones();
    const double middle_s = tests::TONE_START_S + 0.5 * tests::TONE_LENGTH_S;
    for (const Face& f : FACES) {
        const auto face = f.make();
        std::map<double, std::vector<std::vector<HeardNote>>> at;
        for (const double rate : tests::TABLE_RATES) {
            at[rate] = hear_table(*face, rate);
        }
        for (const double rate : tests::TABLE_RATES) {
            const auto& twin = at[tests::twin_rate(rate)];
            for (std::size_t i = 0; i < tones.size(); ++i) {
                SCOPED_TRACE(
                    std::string(f.name) + ", " +
                    tests::table_case(rate, *tones[i].range, tones[i].note, tones[i].timbre));
                const std::vector<HeardNote>& got = at[rate][i];
                EXPECT_EQ(tests::note_at(got, middle_s), tones[i].note);
                EXPECT_EQ(tests::hearing_differences(got, at[48000.0][i], false), "");
                EXPECT_EQ(tests::hearing_differences(got, twin[i], true), "");
            }
        }
    }
}

} // namespace
} // namespace hummerlin::abi_test
