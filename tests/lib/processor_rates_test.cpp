// Every sample rate hears the same notes: above 50 kHz the processor decimates its input to
// the rate its analysis is tuned for, so a tone gives the same notes, onsets (within one 48 kHz
// hop), velocities (within 1) and level at every rate, and its events land on the host sample
// that completed the hop.

#include "lib/processor.hpp"

#include "rate_table.hpp"
#include "signal_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hummerlin::lib {
namespace {

using tests::HeardNote;
using tests::Timbre;

struct Heard {
    std::vector<HeardNote> notes;
    std::vector<MidiOutEvent> events; // timings absolute
    float level_db = -120.0f;         // the meter three quarters into the tone
};

Heard hear(double rate, bool bass, const std::vector<float>& clip) {
    Processor p;
    (*p.params())[ParamIndex::Bass].set_normalized(bass ? 1.0f : 0.0f);
    p.initialize(static_cast<float>(rate));
    p.reset();
    Heard h;
    const auto middle =
        static_cast<std::size_t>((tests::TONE_START_S + 0.75 * tests::TONE_LENGTH_S) * rate);
    std::vector<float> first(clip.begin(), clip.begin() + static_cast<std::ptrdiff_t>(middle));
    std::vector<float> rest(clip.begin() + static_cast<std::ptrdiff_t>(middle), clip.end());
    h.events = test::run_mono(p, first, 1000);
    h.level_db = p.meter()->level_db.load();
    for (MidiOutEvent e : test::run_mono(p, rest, 1000)) {
        e.timing += static_cast<std::uint32_t>(middle);
        h.events.push_back(e);
    }
    for (const MidiOutEvent& e : h.events) {
        const double t = static_cast<double>(e.timing) / rate;
        if (e.kind == MidiEventKind::NoteOn) {
            h.notes.push_back({e.note, static_cast<int>(std::lround(e.velocity * 127.0f)), t});
        } else if (e.kind == MidiEventKind::NoteOff && !h.notes.empty()) {
            h.notes.back().offset_s = t;
        }
    }
    return h;
}

// The whole table. Every rate hears the notes 48 kHz hears, the true note through the tone's
// middle. Above 50 kHz each rate reproduces the rate its analysis runs at (44.1 or 48 kHz):
// onsets and offsets within one 48 kHz hop, velocities within 1, the meter within 0.1 dB, and
// every event on the last host sample of a hop. (44.1 kHz itself keeps its own 11.6 ms hops:
// its onsets and the levels of tones slower than a hop are its own.)
TEST(ProcessorRates, EveryRateHearsTheNotesOf48kHz) {
    const double middle_s = tests::TONE_START_S + 0.75 * tests::TONE_LENGTH_S;
    for (const tests::RangeTones& range : tests::TABLE_RANGES) {
        for (const int note : range.notes) {
            for (const Timbre timbre : {Timbre::Sine, Timbre::Voice}) {
                auto hear_at = [&](double rate) {
                    return hear(rate, range.bass, tests::table_clip(timbre, note, rate));
                };
                const Heard at_48k = hear_at(tests::REFERENCE_RATE);
                const Heard at_44k = hear_at(44100.0);
                for (const double rate : tests::TABLE_RATES) {
                    SCOPED_TRACE(tests::table_case(rate, range, note, timbre));
                    const Heard got = hear_at(rate);
                    const Heard& twin = tests::twin_rate(rate) == 44100.0 ? at_44k : at_48k;
                    EXPECT_EQ(tests::note_at(got.notes, middle_s), note);
                    EXPECT_EQ(tests::hearing_differences(got.notes, at_48k.notes, false), "");
                    EXPECT_EQ(tests::hearing_differences(got.notes, twin.notes, true), "");
                    EXPECT_NEAR(got.level_db, twin.level_db, 0.1f);
                    const std::uint32_t hop_samples =
                        dsp::HOP_SIZE << dsp::decimation_stages(static_cast<float>(rate));
                    for (const MidiOutEvent& e : got.events) {
                        EXPECT_EQ((e.timing + 1) % hop_samples, 0u) << e.timing;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace hummerlin::lib
