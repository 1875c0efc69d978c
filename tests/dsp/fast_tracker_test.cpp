// The "Fast response" tracker on synthetic tones: how soon a note starts, that it is the right
// key across the range (whistled notes up to 2.1 kHz, a tone whose fundamental is weaker than
// its second harmonic), that it ends within the tail it reports, and that silence, noise and
// rumble start nothing.

#include "dsp/fast_tracker.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace hummerlin::dsp {
namespace {

struct FirstNote {
    int note = -1;
    double onset_ms = -1.0; // from the first sample of the signal to the hop that sent it
    double off_ms = -1.0;   // of the first note-off
    int note_ons = 0;
};

/// Runs `seconds` of `sample(i)` through a fresh tracker.
FirstNote run(TrackerMode mode, float rate, double seconds,
              const std::function<float(std::size_t)>& sample) {
    FastTracker tracker(mode, rate);
    std::vector<float> hop(tracker.hop_size());
    TrackerNotes notes;
    FirstNote first;
    const auto total = static_cast<std::size_t>(seconds * rate);
    for (std::size_t start = 0; start + hop.size() <= total; start += hop.size()) {
        for (std::size_t i = 0; i < hop.size(); ++i) {
            hop[i] = sample(start + i);
        }
        notes.clear();
        tracker.process_hop(hop.data(), notes);
        const double end_ms = static_cast<double>(start + hop.size()) * 1000.0 / rate;
        for (const TrackerNote& n : notes) {
            if (n.is_note_off()) {
                if (first.off_ms < 0.0) {
                    first.off_ms = end_ms;
                }
                continue;
            }
            if (first.note_ons++ == 0) {
                first.note = n.note;
                first.onset_ms = end_ms;
            }
        }
    }
    return first;
}

double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

/// A tone of `hz` with `harmonics` (amplitude of harmonic k at index k - 1) from `from_s` to
/// `to_s`, silence around it.
std::function<float(std::size_t)> tone(float rate, double hz, std::vector<double> harmonics,
                                       double from_s, double to_s) {
    return [=](std::size_t i) {
        const double t = static_cast<double>(i) / rate;
        if (t < from_s || t >= to_s) {
            return 0.0f;
        }
        double s = 0.0;
        for (std::size_t k = 0; k < harmonics.size(); ++k) {
            s += harmonics[k] * std::sin(test::TWO_PI * hz * static_cast<double>(k + 1) * t);
        }
        return static_cast<float>(0.3 * s);
    };
}

TEST(FastTracker, NotesStartWithinTwentyFiveMillisecondsOnTheRightKey) {
    struct Case {
        TrackerMode mode;
        float rate;
        int note;
        double within_ms; // after the tone starts
    };
    const Case cases[] = {
        {TrackerMode::Melody, 48000.0f, 45, 30.0}, // A2, 110 Hz: two periods to agree
        {TrackerMode::Melody, 48000.0f, 57, 25.0}, {TrackerMode::Melody, 48000.0f, 69, 25.0},
        {TrackerMode::Melody, 48000.0f, 88, 25.0}, {TrackerMode::Melody, 48000.0f, 95, 25.0},
        {TrackerMode::Melody, 48000.0f, 96, 25.0}, // 2093 Hz, the top of the whistled range
        {TrackerMode::Melody, 44100.0f, 64, 25.0}, {TrackerMode::Melody, 16000.0f, 64, 25.0},
        {TrackerMode::Melody, 16000.0f, 93, 25.0}, {TrackerMode::Bass, 48000.0f, 40, 60.0},
        {TrackerMode::Bass, 48000.0f, 28, 120.0}, // E1, 41 Hz: three 24-ms periods
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("note " + std::to_string(c.note) + " at " + std::to_string(c.rate));
        const FirstNote f =
            run(c.mode, c.rate, 1.0, tone(c.rate, midi_hz(c.note), {1.0, 0.5, 0.3}, 0.2, 0.8));
        EXPECT_EQ(f.note, c.note);
        EXPECT_EQ(f.note_ons, 1);
        EXPECT_GT(f.onset_ms, 200.0);
        EXPECT_LE(f.onset_ms, 200.0 + c.within_ms);
    }
}

TEST(FastTracker, AWeakFundamentalStillGivesItsOwnOctave) {
    // A second harmonic four times the fundamental, as in a bright reed or a nasal vowel.
    const FirstNote f = run(TrackerMode::Melody, 48000.0f, 1.0,
                            tone(48000.0f, midi_hz(52), {0.25, 1.0, 0.4, 0.3}, 0.2, 0.8));
    EXPECT_EQ(f.note, 52);
    EXPECT_EQ(f.note_ons, 1);
}

TEST(FastTracker, ANoteEndsWithinTheReportedTail) {
    for (const float rate : {44100.0f, 48000.0f}) {
        FastTracker probe(TrackerMode::Melody, rate);
        const double tail_ms = (static_cast<double>((probe.release_hops + 1) * probe.hop_size()) +
                                static_cast<double>(probe.hearing_delay())) *
                               1000.0 / rate;
        const FirstNote f =
            run(TrackerMode::Melody, rate, 1.0, tone(rate, 330.0, {1.0, 0.5}, 0.1, 0.5));
        ASSERT_GT(f.off_ms, 500.0);
        EXPECT_LE(f.off_ms, 500.0 + tail_ms) << rate;
    }
}

TEST(FastTracker, SilenceNoiseAndRumbleStartNothing) {
    std::mt19937 rng(5);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const float rate = 48000.0f;
    double s1 = 0.0, s2 = 0.0;
    const double a = std::exp(-test::TWO_PI * 30.0 / rate);
    const std::function<float(std::size_t)> signals[] = {
        [](std::size_t) { return 0.0f; },
        [&](std::size_t) { return static_cast<float>(0.003 * gauss(rng)); }, // -50 dBFS
        [&](std::size_t) { // rumble below 30 Hz at -30 dBFS
            s1 = a * s1 + (1.0 - a) * gauss(rng);
            s2 = a * s2 + (1.0 - a) * s1;
            return static_cast<float>(s2 * 0.03 / 0.022);
        },
    };
    for (const TrackerMode mode : {TrackerMode::Melody, TrackerMode::Bass}) {
        for (std::size_t k = 0; k < std::size(signals); ++k) {
            EXPECT_EQ(run(mode, rate, 10.0, signals[k]).note_ons, 0)
                << "signal " << k << (mode == TrackerMode::Bass ? " in bass" : "");
        }
    }
}

} // namespace
} // namespace hummerlin::dsp
