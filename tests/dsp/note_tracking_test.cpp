// The note state machine, first driven by audio (Melody at 48000 Hz with the initial
// settings unless a case says otherwise), then by hand-made analysis results.

#include "dsp/pitch_tracker.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hummerlin::dsp {
namespace {

using test::is_off;
using test::is_on;
using test::Tone;

// A 440 Hz sine at amplitude 0.5 except where `silent(hop)` says the hop is silent.
template <typename Silent>
std::vector<test::HopResult> run_with_gaps(std::size_t hops, Silent silent) {
    PitchTracker t(TrackerMode::Melody, 48000.0f);
    Tone tone;
    return test::run_hops(t, hops, [&](std::size_t h, test::Hop& hop) {
        for (float& s : hop) {
            // The tone advances during silent hops as well, so after a gap it resumes at the phase
            // it would have had without one.
            const float v = tone.next();
            s = silent(h) ? 0.0f : v;
        }
    });
}

// Hops are counted from 1, so hop 6 is r[5]. Melody's frame is first full on hop 4, and hops 4, 5
// and 6 then supply the three settled pitches a note needs.
TEST(NoteTracking, SteadyToneStartsOneNoteOnHopSix) {
    PitchTracker t(TrackerMode::Melody, 48000.0f);
    const auto r = test::run_tone(t, 40, Tone{});
    ASSERT_EQ(test::hops_with_notes(r), std::vector<std::size_t>{6});
    ASSERT_EQ(r[5].notes.size(), 1u);
    EXPECT_TRUE(is_on(r[5].notes[0], 69, 119));
    EXPECT_EQ(t.current_note(), 69);
}

// Silence begins on hop 21, and the release count of five is reached on hop 25. Until then the
// note keeps sounding.
TEST(NoteTracking, NoteEndsOnTheFifthUnvoicedHop) {
    const auto r = run_with_gaps(40, [](std::size_t h) { return h > 20; });
    ASSERT_EQ(test::hops_with_notes(r), (std::vector<std::size_t>{6, 25}));
    ASSERT_EQ(r[24].notes.size(), 1u);
    EXPECT_TRUE(is_off(r[24].notes[0]));
}

TEST(NoteTracking, OneHopBreakIsBridged) {
    const auto r = run_with_gaps(40, [](std::size_t h) { return h == 15; });
    EXPECT_EQ(test::hops_with_notes(r), std::vector<std::size_t>{6});
}

// When the same pitch returns after two unvoiced hops, the old note ends and a new one starts at
// once on hop 17, without another settling run.
TEST(NoteTracking, TwoHopBreakReArticulates) {
    const auto r = run_with_gaps(40, [](std::size_t h) { return h == 15 || h == 16; });
    ASSERT_EQ(test::hops_with_notes(r), (std::vector<std::size_t>{6, 17}));
    ASSERT_EQ(r[16].notes.size(), 2u);
    // The off record has to precede the on record: both concern note 69, and the reverse order
    // would end the new note.
    EXPECT_TRUE(is_off(r[16].notes[0]));
    EXPECT_EQ(r[16].notes[1].flags, 0);
    EXPECT_EQ(r[16].notes[1].note, 69);
}

TEST(NoteTracking, TwoSemitoneStepChangesTheNoteOnHopSeventeen) {
    PitchTracker t(TrackerMode::Melody, 48000.0f);
    Tone tone;
    const auto r = test::run_hops(t, 30, [&](std::size_t h, test::Hop& hop) {
        // 493.88 Hz is note 71. The change needs three candidate hops in a row, 15 to 17, so the
        // new pitch already counts while the frame still holds some of the old tone.
        if (h == 13) {
            tone.frequency = 493.88;
        }
        for (float& s : hop) {
            s = tone.next();
        }
    });
    ASSERT_EQ(test::hops_with_notes(r), (std::vector<std::size_t>{6, 17}));
    ASSERT_EQ(r[16].notes.size(), 2u);
    EXPECT_TRUE(is_off(r[16].notes[0]));
    EXPECT_TRUE(is_on(r[16].notes[1], 71, 119));
}

TEST(NoteTracking, VelocityFollowsLevelAboveTheGate) {
    struct Case {
        double amplitude;
        int velocity; // 0: no note at all
    };
    // The level of a sine is 20 log10(amplitude / sqrt 2). Amplitude 0.01 gives -43.0 dB, just
    // above the -45 dB gate, hence the low velocity; 0.005 gives -49.0 dB and starts no note; 1.0
    // gives -3.0 dB and reaches the top velocity of 122.
    for (const Case& c : {Case{0.01, 35}, Case{0.005, 0}, Case{0.5, 119}, Case{1.0, 122}}) {
        PitchTracker t(TrackerMode::Melody, 48000.0f);
        const auto r = test::run_tone(t, 20, Tone{48000.0, 440.0, c.amplitude});
        SCOPED_TRACE(c.amplitude);
        if (c.velocity == 0) {
            EXPECT_TRUE(test::hops_with_notes(r).empty());
            continue;
        }
        ASSERT_EQ(test::hops_with_notes(r), std::vector<std::size_t>{6});
        EXPECT_TRUE(is_on(r[5].notes[0], 69, c.velocity));
    }
}

// The onset hop is the first full frame plus the settle count minus one. Melody fills on hop 4, so
// a settle count of 12 gives 4 + 12 - 1 = 15; Bass fills on hop 8, so 3 gives 10.
TEST(NoteTracking, OnsetHopDependsOnModeAndSettle) {
    struct Case {
        TrackerMode mode;
        double frequency;
        std::size_t settle;
        std::size_t hop;
        int note;
    };
    const Case cases[] = {
        {TrackerMode::Melody, 440.0, 3, 6, 69},
        {TrackerMode::Melody, 440.0, 12, 15, 69},
        {TrackerMode::Melody, 440.0, 2, 5, 69},
        {TrackerMode::Bass, 55.0, 3, 10, 33},
    };
    for (const Case& c : cases) {
        PitchTracker t(c.mode, 48000.0f);
        t.settle_hops = c.settle;
        const auto r = test::run_tone(t, 30, Tone{48000.0, c.frequency, 0.5});
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz settle " << c.settle);
        ASSERT_EQ(test::hops_with_notes(r), std::vector<std::size_t>{c.hop});
        EXPECT_EQ(r[c.hop - 1].notes[0].note, c.note);
    }
}

// Drives the state machine with given (pitch, confidence) pairs at a fixed level.
class NoteLogic : public ::testing::Test {
protected:
    // Advances the tracker by one hop and returns the records of that hop alone. The default level
    // is well above the initial gate, so pitch and confidence decide. Settings go in with each
    // step, so a test may change them between hops.
    std::vector<TrackerNote> feed(float pitch, float confidence, float level = -20.0f) {
        TrackerNotes notes;
        tracker.step(level, PitchEstimate{pitch, confidence}, settings, notes);
        return {notes.begin(), notes.end()};
    }
    // Expects an idle tracker and leaves it sounding the given pitch. A fatal assertion in here
    // returns from this helper only, not from the test that called it.
    void start(float pitch) {
        // Written as i + 1 < settle_hops because settle_hops - 1 would wrap round for an unsigned
        // zero.
        for (std::size_t i = 0; i + 1 < settings.settle_hops; ++i) {
            ASSERT_TRUE(feed(pitch, 0.9f).empty());
        }
        const auto notes = feed(pitch, 0.9f);
        ASSERT_EQ(notes.size(), 1u);
        ASSERT_EQ(notes[0].flags, 0);
    }

    NoteTracker tracker;
    NoteSettings settings;
};

// The median is the element at index n / 2 after sorting, never an average of two. Sixteen values
// give index 8, which is 9 for the numbers 1 to 16.
TEST(NoteMedian, SortedPositionHalfN) {
    struct Case {
        std::vector<float> values;
        float expected;
    };
    const Case cases[] = {
        {{60.1f, 60.2f, 60.6f, 60.7f}, 60.6f}, // even: upper middle
        {{60.7f, 60.1f, 60.6f, 60.2f}, 60.6f},
        {{3.0f, 1.0f, 2.0f}, 2.0f},
        {{5.0f, 4.0f}, 5.0f},
        {{1.0f, 1.0f, 2.0f, 2.0f, 2.0f}, 2.0f},
        {{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 9.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoteTracker::median(c.values.data(), c.values.size()), c.expected);
    }
}

TEST_F(NoteLogic, EvenWindowUsesTheUpperMiddlePitch) {
    // An even window tells the two middle values apart: the spread of 0.6 is accepted, the upper
    // middle 60.6 rounds to 61, and the lower middle 60.2 would give 60.
    settings.settle_hops = 4;
    EXPECT_TRUE(feed(60.1f, 0.9f).empty());
    EXPECT_TRUE(feed(60.2f, 0.9f).empty());
    EXPECT_TRUE(feed(60.6f, 0.9f).empty());
    const auto notes = feed(60.7f, 0.9f);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].note, 61);
}

// A run that is too wide loses only its oldest pitch. If it were cleared, the fourth hop would be
// the first of a new run and no note could start yet.
TEST_F(NoteLogic, OnsetWindowSlidesPastASpreadRun) {
    EXPECT_TRUE(feed(60.0f, 0.9f).empty());
    EXPECT_TRUE(feed(61.0f, 0.9f).empty()); // spread 1.0 > 0.8 once three are in
    EXPECT_TRUE(feed(61.0f, 0.9f).empty());
    const auto notes = feed(61.2f, 0.9f); // window now 61, 61, 61.2
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].note, 61);
}

// A jump within one semitone of twelve is accepted only if the run's mean confidence is high
// enough: 0.55 is refused and 0.6 passes. A confidence of 0.4 still counts as voiced here, because
// a sounding note is held down to 0.3.
TEST_F(NoteLogic, OctaveGuardNeedsMeanConfidence) {
    struct Case {
        float target;
        float confidence;
        bool changes;
    };
    const Case cases[] = {
        {72.0f, 0.55f, false}, // an octave up, weak: looks like an octave error
        {48.2f, 0.55f, false}, // an octave down (within a semitone of 12)
        {72.0f, 0.6f, true},   // an octave up with mean confidence 0.6
        {65.0f, 0.4f, true},   // not an octave: the guard does not apply
        {73.5f, 0.4f, true},   // 13.5 semitones: outside the guard's one semitone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " conf " << c.confidence);
        // All cases share one tracker, so the note left by the previous case has to go before
        // start() can expect an onset.
        tracker.reset();
        start(60.0f);
        EXPECT_TRUE(feed(c.target, c.confidence).empty());
        EXPECT_TRUE(feed(c.target, c.confidence).empty());
        const auto notes = feed(c.target, c.confidence);
        if (c.changes) {
            ASSERT_EQ(notes.size(), 2u);
            EXPECT_TRUE(is_off(notes[0]));
            EXPECT_EQ(notes[1].note, static_cast<int>(std::lround(c.target)));
        } else {
            EXPECT_TRUE(notes.empty());
            EXPECT_EQ(tracker.current_note(), 60);
            // A refused run is discarded, so three further hops are needed before the change is
            // considered again.
            EXPECT_EQ(tracker.candidates_size(), 0u);
        }
    }
}

TEST_F(NoteLogic, CandidateRunIsBrokenByAHopNearTheNote) {
    start(60.0f);
    EXPECT_TRUE(feed(62.0f, 0.9f).empty());
    EXPECT_TRUE(feed(62.0f, 0.9f).empty());
    EXPECT_TRUE(feed(60.3f, 0.9f).empty()); // within 80 cents: candidates cleared
    // The two hops at 62 are forgotten, and the change below takes three new ones. Short
    // excursions separated by the held pitch therefore do not add up.
    EXPECT_EQ(tracker.candidates_size(), 0u);
    EXPECT_TRUE(feed(62.0f, 0.9f).empty());
    EXPECT_TRUE(feed(62.0f, 0.9f).empty());
    EXPECT_EQ(feed(62.0f, 0.9f).size(), 2u);
    EXPECT_EQ(tracker.current_note(), 62);
}

TEST_F(NoteLogic, WideCandidateRunKeepsSliding) {
    start(60.0f);
    EXPECT_TRUE(feed(62.0f, 0.9f).empty());
    EXPECT_TRUE(feed(63.5f, 0.9f).empty());
    EXPECT_TRUE(feed(63.5f, 0.9f).empty()); // spread 1.5: no change, run kept
    EXPECT_EQ(tracker.candidates_size(), 3u);
    // The window is now the last three pitches. The 62.0 has slid out, so the spread is zero and
    // the change goes through.
    const auto notes = feed(63.5f, 0.9f);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].note, 64); // median of 63.5 x3, halves away from zero
}

TEST_F(NoteLogic, ConfidenceFailureCountsAsUnvoiced) {
    // Idle: a weak hop clears the onset run.
    EXPECT_TRUE(feed(60.0f, 0.9f).empty());
    EXPECT_TRUE(feed(60.0f, 0.9f).empty());
    EXPECT_TRUE(feed(60.0f, 0.49f).empty());
    // The two good hops before the weak one are lost, so the next note again takes three.
    EXPECT_EQ(tracker.onset_history_size(), 0u);
    EXPECT_TRUE(feed(60.0f, 0.9f).empty());
    EXPECT_TRUE(feed(60.0f, 0.9f).empty());
    EXPECT_EQ(feed(60.0f, 0.9f).size(), 1u);

    // Sounding: 0.3 (= 0.5 - 0.2) still holds the note, 0.29 advances the release count.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(feed(60.0f, 0.3f).empty());
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(feed(60.0f, 0.29f).empty());
    }
    EXPECT_EQ(tracker.unvoiced_hops(), 4u);
    const auto notes = feed(60.0f, 0.29f);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(is_off(notes[0]));
    EXPECT_EQ(tracker.current_note(), -1);
    // The count starts again at zero once the note is off, so an earlier release does not shorten
    // the next one.
    EXPECT_EQ(tracker.unvoiced_hops(), 0u);
}

TEST_F(NoteLogic, HoldConfidenceHasAFloor) {
    settings.min_confidence = 0.3f; // 0.3 - 0.2 = 0.1, raised to 0.15
    start(60.0f);
    // 0.15 lies exactly on the floor and still holds the note. Without the floor the limit would
    // be 0.1, and 0.14 below would hold it too.
    EXPECT_TRUE(feed(60.0f, 0.15f).empty());
    EXPECT_EQ(tracker.unvoiced_hops(), 0u);
    EXPECT_TRUE(feed(60.0f, 0.14f).empty());
    EXPECT_EQ(tracker.unvoiced_hops(), 1u);
}

TEST_F(NoteLogic, GateAndPitchZeroAreUnvoiced) {
    start(60.0f);
    // Pitch and confidence are good, but a level 0.1 dB below the gate is enough to make the hop
    // unvoiced.
    EXPECT_TRUE(feed(60.0f, 0.9f, -45.1f).empty());
    EXPECT_EQ(tracker.unvoiced_hops(), 1u);
    EXPECT_TRUE(feed(0.0f, 0.0f).empty());
    // Causes are not counted apart: a hop below the gate and one without a pitch add to the same
    // run.
    EXPECT_EQ(tracker.unvoiced_hops(), 2u);
    // Back on the same note after two unvoiced hops: sung again.
    const auto notes = feed(60.4f, 0.9f);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(is_off(notes[0]));
    EXPECT_EQ(notes[1].note, 60);
}

// The values follow 30 + 92 * (level - gate) / span, limited to 122. At a gate of -45 the span is
// 37 dB, so -30 gives 30 + 92 * 15 / 37 = 67. At a gate of -10 it is 6 dB, so -7 gives 76.
TEST_F(NoteLogic, VelocityScale) {
    struct Case {
        float gate, level;
        int velocity;
    };
    const Case cases[] = {
        {-45.0f, -45.0f, 30}, {-45.0f, -30.0f, 67}, {-45.0f, -20.0f, 92}, {-45.0f, -8.0f, 122},
        {-45.0f, 0.0f, 122},  {-10.0f, -10.0f, 30}, {-10.0f, -7.0f, 76},  {-10.0f, -4.0f, 122},
    };
    for (const Case& c : cases) {
        tracker.reset();
        // The settings live outside the tracker and reset() does not touch them, so each case sets
        // its own gate.
        settings.gate_db = c.gate;
        feed(60.0f, 0.9f, c.level);
        feed(60.0f, 0.9f, c.level);
        const auto notes = feed(60.0f, 0.9f, c.level);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].velocity, c.velocity) << c.gate << " " << c.level;
    }
}

TEST_F(NoteLogic, NoteNumbersAreRoundedAndLimited) {
    struct Case {
        float pitch;
        int note;
    };
    // Halves round up, so 60.5 gives 61, and results are held to 0 to 127. The value 1e30 fits no
    // integer type, so it shows that huge pitches are limited and not merely converted.
    for (const Case& c :
         {Case{60.5f, 61}, Case{60.49f, 60}, Case{0.2f, 0}, Case{130.0f, 127}, Case{1e30f, 127}}) {
        tracker.reset();
        feed(c.pitch, 0.9f);
        feed(c.pitch, 0.9f);
        const auto notes = feed(c.pitch, 0.9f);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].note, c.note) << c.pitch;
    }
}

TEST_F(NoteLogic, LargestWindowFitsTheHistories) {
    // With 40 requested, the note still starts on hop 16. The window has to stay within what the
    // stored histories can hold.
    settings.settle_hops = 40; // window limited to 16
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(feed(60.0f, 0.9f).empty());
    }
    EXPECT_EQ(feed(60.0f, 0.9f).size(), 1u);
}

} // namespace
} // namespace hummerlin::dsp
