// Level and pitch of synthetic tones with known answers.

#include "dsp/pitch_tracker.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hummerlin::dsp {
namespace {

using test::Tone;

// Feeds synthetic sines to a PitchTracker and compares the level, pitch and confidence reported
// for each hop with values worked out by hand. A tracker carries audio over from hop to hop, so
// each case builds its own and starts with an empty frame. Results come back one per hop, index 0
// for hop 1, so r.back() is the state after the whole run. Level is expected from the first hop,
// pitch only once a full frame has arrived.
TEST(PitchEstimation, SilenceIsMinus120AndNoPitch) {
    for (TrackerMode mode : {TrackerMode::Melody, TrackerMode::Bass}) {
        PitchTracker t(mode, 48000.0f);
        const auto r = test::run_tone(t, 12, Tone{48000.0, 440.0, 0.0});
        for (const auto& h : r) {
            ASSERT_EQ(h.level_db, -120.0f);
            ASSERT_EQ(h.pitch, 0.0f);
            ASSERT_EQ(h.confidence, 0.0f);
            ASSERT_TRUE(h.notes.empty());
        }
    }
}

TEST(PitchEstimation, FirstPitchWhenTheFrameIsFull) {
    struct Case {
        TrackerMode mode;
        double frequency;
        std::size_t first_hop;
    };
    // A hop is 512 samples: Melody's 2048-sample frame is full after 4 hops, Bass's 4096 after 8.
    for (const Case& c : {Case{TrackerMode::Melody, 440.0, 4}, Case{TrackerMode::Bass, 110.0, 8}}) {
        PitchTracker t(c.mode, 48000.0f);
        const auto r = test::run_tone(t, c.first_hop, Tone{48000.0, c.frequency, 0.5});
        // Stops one short of the last result: for Melody h runs from 0 to 2, hops 1 to 3, and hop
        // 4 is checked after the loop.
        for (std::size_t h = 0; h + 1 < c.first_hop; ++h) {
            EXPECT_EQ(r[h].pitch, 0.0f) << "hop " << h + 1;
            // Low tones: a hop holds about one period, so the level wobbles a little more.
            EXPECT_NEAR(r[h].level_db, -9.03f, 0.6f) << "hop " << h + 1;
        }
        EXPECT_GT(r.back().pitch, 0.0f);
    }
}

TEST(PitchEstimation, LevelOfASineAtHalfScale) {
    PitchTracker t(TrackerMode::Melody, 48000.0f);
    const auto r = test::run_tone(t, 20, Tone{48000.0, 440.0, 0.5});
    for (const auto& h : r) {
        EXPECT_NEAR(h.level_db, -9.03f, 0.3f); // 20 log10(0.5 / sqrt 2)
    }
}

TEST(PitchEstimation, KnownPitches) {
    struct Case {
        TrackerMode mode;
        float sample_rate;
        double frequency;
        // MIDI note number, 69 + 12 log2(f / 440): 55 Hz is three octaves under 440 Hz, so 69 - 36
        // = 33.
        float expected;
        float tolerance;
    };
    const Case cases[] = {
        {TrackerMode::Melody, 48000.0f, 440.0, 69.0f, 0.001f},
        {TrackerMode::Melody, 48000.0f, 100.0, 43.35f, 0.01f},
        {TrackerMode::Melody, 44100.0f, 261.63, 60.0f, 0.001f},
        {TrackerMode::Bass, 48000.0f, 30.0, 22.51f, 0.01f},
        {TrackerMode::Bass, 48000.0f, 55.0, 33.0f, 0.01f},
        {TrackerMode::Melody, 96000.0f, 440.0, 69.0f, 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz at " << c.sample_rate);
        PitchTracker t(c.mode, c.sample_rate);
        // Sixteen hops fill Bass's frame twice over, so the last result comes from a frame holding
        // nothing but tone.
        const auto r = test::run_tone(t, 16, Tone{c.sample_rate, c.frequency, 0.5});
        EXPECT_NEAR(r.back().pitch, c.expected, c.tolerance);
        EXPECT_GT(r.back().confidence, 0.9f);
    }
}

TEST(PitchEstimation, SteadyA440HasFullConfidence) {
    PitchTracker t(TrackerMode::Melody, 48000.0f);
    const auto r = test::run_tone(t, 10, Tone{48000.0, 440.0, 0.5});
    // The integer lag next to the 109.09-sample period leaves a trace of difference.
    EXPECT_NEAR(r.back().confidence, 1.0f, 1e-4f);
}

TEST(PitchEstimation, BelowTheLagRangeThereIsNoPitch) {
    // 40 Hz: period 1200 samples, longer than Melody's max_lag of 873.
    PitchTracker t(TrackerMode::Melody, 48000.0f);
    const auto r = test::run_tone(t, 16, Tone{48000.0, 40.0, 0.5});
    for (const auto& h : r) {
        EXPECT_EQ(h.pitch, 0.0f);
        EXPECT_EQ(h.confidence, 0.0f);
        EXPECT_TRUE(h.notes.empty());
    }
}

TEST(PitchEstimation, EmptyLagRangeStillMeasuresLevel) {
    PitchTracker t(TrackerMode::Melody, 100.0f); // min_lag 2, max_lag 2
    // Guards the premise: with a usable lag range, the zero pitch below would prove nothing about
    // an empty one.
    ASSERT_LE(t.detector().max_lag(), t.detector().min_lag());
    const auto r = test::run_tone(t, 10, Tone{100.0, 10.0, 0.5});
    for (const auto& h : r) {
        EXPECT_EQ(h.pitch, 0.0f);
        EXPECT_GT(h.level_db, -20.0f);
    }
}

TEST(PitchEstimation, NonFiniteInputGivesNoNote) {
    PitchTracker t(TrackerMode::Melody, 48000.0f);
    Tone tone;
    const auto r = test::run_hops(t, 12, [&](std::size_t h, test::Hop& hop) {
        for (float& s : hop) {
            s = tone.next();
        }
        // Hop 1 stays clean and hops 2 to 12 are spoiled, so even the first full frame, hops 1 to
        // 4, covers bad samples.
        if (h >= 2) {
            hop[100] = std::nanf("");
            hop[200] = INFINITY;
        }
    });
    for (const auto& h : r) {
        EXPECT_TRUE(h.notes.empty());
    }
    EXPECT_EQ(t.current_note(), -1);
}

} // namespace
} // namespace hummerlin::dsp
