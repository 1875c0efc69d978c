// Construction for each mode and sample rate, and what reset keeps and forgets.

#include "dsp/pitch_tracker.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace hummerlin::dsp {
namespace {

using test::Tone;

TEST(PitchTrackerConstruction, LagRangesPerModeAndRate) {
    struct Case {
        TrackerMode mode;
        float sample_rate;
        std::size_t frame, min_lag, max_lag;
    };
    const Case cases[] = {
        {TrackerMode::Melody, 44100.0f, 2048, 36, 802},
        {TrackerMode::Melody, 48000.0f, 2048, 40, 873},
        {TrackerMode::Melody, 96000.0f, 2048, 80, 1023}, // capped by the frame, not 1746
        {TrackerMode::Bass, 44100.0f, 4096, 88, 1575},
        {TrackerMode::Bass, 48000.0f, 4096, 96, 1715},
        {TrackerMode::Bass, 96000.0f, 4096, 192, 2047}, // capped by the frame, not 3429
        {TrackerMode::Melody, 1000.0f, 2048, 2, 19},    // min_lag floor of 2
    };
    for (const Case& c : cases) {
        const PitchTracker t(c.mode, c.sample_rate);
        PitchDetector d = t.detector();
        SCOPED_TRACE(testing::Message() << "sr=" << c.sample_rate << " frame=" << c.frame);
        EXPECT_EQ(t.frame_size(), c.frame);
        EXPECT_EQ(d.half_size(), c.frame / 2);
        EXPECT_EQ(d.min_lag(), c.min_lag);
        EXPECT_EQ(d.max_lag(), c.max_lag);
        EXPECT_EQ(d.sample_rate(), static_cast<double>(c.sample_rate));
        EXPECT_EQ(d.threshold(), 0.15);
        EXPECT_EQ(t.ms_per_hop, 512000.0f / c.sample_rate);
        // The work buffers have their full length from the start: both paths analyse a whole
        // frame at once (a short buffer would be caught by the sanitizers).
        const std::vector<float> silence(c.frame, 0.0f);
        EXPECT_EQ(d.estimate(silence.data()).pitch, 0.0f);
        EXPECT_EQ(d.estimate_reference(silence.data()).pitch, 0.0f);
    }
}

TEST(PitchTrackerConstruction, InitialState) {
    const PitchTracker t(TrackerMode::Melody, 48000.0f);
    EXPECT_EQ(t.level_db, -120.0f);
    EXPECT_EQ(t.pitch, 0.0f);
    EXPECT_EQ(t.current_note(), -1);
    EXPECT_EQ(t.unvoiced_hops(), 0u);
    EXPECT_EQ(t.filled(), 0u);
    EXPECT_EQ(t.gate_db, -45.0f);
    EXPECT_EQ(t.split_cents, 80.0f);
    EXPECT_EQ(t.min_confidence, 0.5f);
    EXPECT_EQ(t.settle_hops, 3u);
    EXPECT_EQ(t.release_hops, 5u);
    for (std::size_t i = 0; i < t.frame_size(); ++i) {
        ASSERT_EQ(t.ring()[i], 0.0f);
    }
}

TEST(PitchTrackerConstruction, DegenerateSampleRatesDoNotBreakTheLagRange) {
    // Nonsense rates must still give a range inside the frame (empty is fine).
    for (float sr : {0.0f, -48000.0f, 1.0f, 1e12f}) {
        const PitchTracker t(TrackerMode::Bass, sr);
        EXPECT_GE(t.detector().min_lag(), 2u) << sr;
        EXPECT_LE(t.detector().max_lag(), 2047u) << sr;
    }
}

TEST(PitchTrackerReset, ForgetsAudioAndNoteButKeepsSettings) {
    PitchTracker t(TrackerMode::Melody, 48000.0f);
    t.gate_db = -50.0f;
    t.split_cents = 120.0f;
    t.min_confidence = 0.7f;
    t.settle_hops = 4;
    t.release_hops = 9;
    test::run_tone(t, 10, Tone{});
    ASSERT_EQ(t.current_note(), 69);
    ASSERT_GT(t.pitch, 0.0f);

    t.reset();
    EXPECT_EQ(t.current_note(), -1);
    EXPECT_EQ(t.unvoiced_hops(), 0u);
    EXPECT_EQ(t.filled(), 0u);
    EXPECT_EQ(t.level_db, -120.0f);
    EXPECT_EQ(t.pitch, 0.0f);
    EXPECT_EQ(t.onset_history_size(), 0u);
    EXPECT_EQ(t.candidates_size(), 0u);
    for (std::size_t i = 0; i < t.frame_size(); ++i) {
        ASSERT_EQ(t.ring()[i], 0.0f);
    }
    EXPECT_EQ(t.gate_db, -50.0f);
    EXPECT_EQ(t.split_cents, 120.0f);
    EXPECT_EQ(t.min_confidence, 0.7f);
    EXPECT_EQ(t.settle_hops, 4u);
    EXPECT_EQ(t.release_hops, 9u);
    EXPECT_EQ(t.ms_per_hop, 512000.0f / 48000.0f);

    // Afterwards it behaves exactly like a new tracker with the same settings.
    PitchTracker fresh(TrackerMode::Melody, 48000.0f);
    fresh.gate_db = -50.0f;
    fresh.split_cents = 120.0f;
    fresh.min_confidence = 0.7f;
    fresh.settle_hops = 4;
    fresh.release_hops = 9;
    const auto again = test::run_tone(t, 12, Tone{});
    const auto expected = test::run_tone(fresh, 12, Tone{});
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].level_db, expected[i].level_db) << i;
        EXPECT_EQ(again[i].pitch, expected[i].pitch) << i;
        EXPECT_EQ(again[i].notes.size(), expected[i].notes.size()) << i;
    }
    EXPECT_EQ(test::hops_with_notes(again), std::vector<std::size_t>{7});
}

TEST(PitchTrackerReset, AppendsNothingWhileANoteSounds) {
    PitchTracker t(TrackerMode::Bass, 44100.0f);
    test::run_tone(t, 14, Tone{44100.0, 110.0, 0.5});
    ASSERT_GE(t.current_note(), 0);
    t.reset();
    EXPECT_EQ(t.current_note(), -1);
    // The first hops after reset only measure the level; no note-off for the old note.
    TrackerNotes notes;
    const std::vector<float> silence(HOP_SIZE, 0.0f);
    for (int i = 0; i < 10; ++i) {
        t.process_hop(silence.data(), notes);
    }
    EXPECT_TRUE(notes.empty());
}

} // namespace
} // namespace hummerlin::dsp
