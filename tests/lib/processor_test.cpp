#include "lib/processor.hpp"

#include "signal_helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace hummerlin::lib {
namespace {

using test::kinds;
using test::run_mono;
using test::sine;
using K = MidiEventKind;

constexpr double RATE = 48000.0;
// One hop lasts 512 / 48000 s, about 10.67 ms. Expected sample positions and hop counts below
// follow from this length.
constexpr std::uint32_t HOP = 512;
// A steady 440 Hz sine at 0.5 starts note 69, velocity 119, when hop 6 completes.
constexpr std::uint32_t ONSET_SAMPLE = 6 * HOP - 1;

// Gives each test an initialized and reset processor with default settings. Tests that loop over
// cases build a processor of their own instead, so that no note or setting leaks from one case
// into the next.
struct ProcessorTest : ::testing::Test {
    Processor p;
    void SetUp() override {
        p.initialize(static_cast<float>(RATE));
        p.reset();
    }
    Parameter& param(ParamIndex i) { return (*p.params())[i]; }
};

TEST(HopsFromMs, TableAtCommonRates) {
    struct Row {
        float rate;
        std::uint32_t settle[3];
        std::uint32_t rel[3];
    };
    // Each entry is the time divided by the hop length, rounded, then held between 2 and the given
    // maximum. At 48 kHz, 210 ms / 10.67 ms is 19.7 and gives 20 hops; at 96 kHz, 90 ms / 5.33 ms
    // is 16.9, which the maximum cuts to 12.
    const Row rows[] = {
        {44100.0f, {2, 3, 8}, {2, 5, 18}},
        {48000.0f, {2, 3, 8}, {2, 5, 20}},
        {96000.0f, {4, 6, 12}, {4, 10, 20}},
    };
    const float settle_ms[] = {20, 32, 90};
    const float rel_ms[] = {20, 53, 210};
    for (const Row& r : rows) {
        const float mph = 512000.0f / r.rate;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(hops_from_ms(settle_ms[i], mph, 12), r.settle[i]) << r.rate;
            EXPECT_EQ(hops_from_ms(rel_ms[i], mph, 20), r.rel[i]) << r.rate;
        }
    }
    // Zero, negative and NaN times all end at the lower limit of 2, and a huge time ends at the
    // maximum, so a strange stored setting still yields a usable hop count.
    EXPECT_EQ(hops_from_ms(0.0f, 10.0f, 12), 2u);
    EXPECT_EQ(hops_from_ms(-50.0f, 10.0f, 12), 2u);
    EXPECT_EQ(hops_from_ms(NAN, 10.0f, 12), 2u);
    EXPECT_EQ(hops_from_ms(1e30f, 10.0f, 12), 12u);
    EXPECT_EQ(hops_from_ms(25.0f, 10.0f, 12), 3u); // 2.5 away from zero
}

// The trackers start with the hop counts that the parameter table's default times give at
// 48 kHz, so a tracker before its first block and one that read the defaults agree.
TEST(HopsFromMs, TheDefaultTimesAreTheTrackersDefaultHopCounts) {
    const float ms_per_hop = dsp::hop_ms(48000.0f);
    EXPECT_EQ(hops_from_ms(spec_of(ParamIndex::Settle).default_value, ms_per_hop, 12),
              dsp::DEFAULT_NOTE_SETTINGS.settle_hops);
    EXPECT_EQ(hops_from_ms(spec_of(ParamIndex::Rel).default_value, ms_per_hop, 20),
              dsp::DEFAULT_NOTE_SETTINGS.release_hops);
}

TEST(BendValue, CentredOnTheNoteAndLimited) {
    // The value is 0.5 plus a quarter of the distance in semitones between the shifted pitch and
    // the note, held to 0..1. Two semitones therefore reach either end. With shift -1, pitch 61
    // becomes 49, one above note 48, which gives 0.75.
    EXPECT_EQ(bend_value(60.0f, 0, 60), 0.5f);
    EXPECT_EQ(bend_value(62.0f, 0, 60), 1.0f);
    EXPECT_EQ(bend_value(58.0f, 0, 60), 0.0f);
    EXPECT_EQ(bend_value(69.0f, 1, 81), 0.5f);
    EXPECT_EQ(bend_value(61.0f, -1, 48), 0.75f); // the shift is in octaves
    EXPECT_EQ(bend_value(90.0f, 0, 60), 1.0f);
    EXPECT_EQ(bend_value(NAN, 0, 60), 0.0f);
}

TEST(Processor, BeforeInitializeAudioAndMeterAreUntouched) {
    Processor fresh;
    std::vector<float> buf = sine(2000, 440, RATE);
    const std::vector<float> original = buf;
    EventQueue q(8);
    float* ch[] = {buf.data()};
    fresh.process({ch, 1, 2000}, q);
    EXPECT_EQ(buf, original);
    EXPECT_TRUE(q.empty());
    const MeterSnapshot m = fresh.meter()->snapshot();
    // These are the idle meter values: -120 dB is the level of silence, pitch 0 means no pitch,
    // and -1 means no note.
    EXPECT_EQ(m.level_db, -120.0f);
    EXPECT_EQ(m.pitch, 0.0f);
    EXPECT_EQ(m.note, -1);
}

TEST_F(ProcessorTest, NoteOnComesAtTheSampleThatCompletedTheHop) {
    // The sizes cover a single sample, blocks that do not divide a hop, exactly one hop, and the
    // whole signal at once. Only the split differs, so the absolute onset must be the same in each
    // case.
    for (std::size_t block : {1u, 300u, 512u, 1000u, 4096u}) {
        Processor q;
        q.initialize(static_cast<float>(RATE));
        q.reset();
        // Eight hops run two past the onset, enough to show that the held note is not started
        // again, and the tone never stops, so no note-off is due.
        const auto events = run_mono(q, sine(8 * HOP, 440, RATE), block);
        ASSERT_EQ(events.size(), 1u) << block;
        EXPECT_EQ(events[0].kind, K::NoteOn);
        EXPECT_EQ(events[0].timing, ONSET_SAMPLE) << block;
        EXPECT_EQ(events[0].note, 69);
        EXPECT_EQ(events[0].velocity, 119.0f / 127.0f);
        EXPECT_EQ(events[0].channel, 0);
        EXPECT_FALSE(events[0].voice_id.has_value());
        EXPECT_EQ(q.sounding_note(), 69);
        EXPECT_EQ(q.meter()->note.load(), 69);
    }
}

TEST_F(ProcessorTest, HopsCarryOverBetweenBlocks) {
    EventQueue q(8);
    std::vector<float> a(1000, 0.0f), b(300, 0.0f), c(300, 0.0f);
    float* ch[] = {a.data()};
    p.process({ch, 1, 1000}, q);
    // 1000 samples are one full hop and 488 left over, which must wait for the next block.
    EXPECT_EQ(p.hop_fill(), 488u);
    ch[0] = b.data();
    p.process({ch, 1, 20}, q); // 508
    EXPECT_EQ(p.hop_fill(), 508u);
    // A block shorter than what the hop misses leaves the meter alone.
    p.meter()->level_db.store(5.0f);
    ch[0] = c.data();
    // 508 + 3 = 511, one sample short of a hop. The marker value 5 would be overwritten if a level
    // were computed here.
    p.process({ch, 1, 3}, q);
    EXPECT_EQ(p.meter()->level_db.load(), 5.0f);
    // 511 + 2 = 513: the hop completes, the silent level replaces the marker, and one sample
    // begins the next hop.
    p.process({ch, 1, 2}, q); // completes the hop
    EXPECT_EQ(p.meter()->level_db.load(), -120.0f);
    EXPECT_EQ(p.hop_fill(), 1u);
}

TEST_F(ProcessorTest, StereoIsAveragedAndMutedUnlessPassedThrough) {
    for (bool thru : {false, true}) {
        Processor s;
        s.initialize(static_cast<float>(RATE));
        s.reset();
        (*s.params())[ParamIndex::Thru].set_normalized(thru ? 1.0f : 0.0f);
        std::vector<float> left = sine(8 * HOP, 440, RATE);
        std::vector<float> right(left.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            right[i] = -left[i]; // cancels in the mono sum
        }
        // process() works in place, so the input must be copied beforehand to compare against.
        const auto l0 = left, r0 = right;
        EventQueue q(8);
        float* ch[] = {left.data(), right.data()};
        s.process({ch, 2, static_cast<std::uint32_t>(left.size())}, q);
        EXPECT_TRUE(q.empty());
        // Either channel alone would be loud enough to start a note; the silent level shows that
        // the tracker receives the average.
        EXPECT_EQ(s.meter()->level_db.load(), -120.0f);
        if (thru) {
            EXPECT_EQ(left, l0);
            EXPECT_EQ(right, r0);
        } else {
            EXPECT_EQ(left, std::vector<float>(left.size(), 0.0f));
            EXPECT_EQ(right, std::vector<float>(right.size(), 0.0f));
        }
    }
}

TEST_F(ProcessorTest, OctaveShiftIsClampedForAnyStoredOctave) {
    struct Case {
        double octave;
        int note;
        float bend;
    };
    // The expected note is 69 + 12 * octave held to 0..127. Octave 5 gives 129, so the key is 127
    // and the remaining two semitones push the bend to its upper end. The two integer extremes
    // would overflow a 32-bit multiplication by 12, so the octave has to be limited before it is
    // scaled.
    const Case cases[] = {
        {-1, 57, 0.5f},
        {1, 81, 0.5f},
        {5, 127, 1.0f},
        {-6, 0, 0.0f},
        {std::numeric_limits<std::int32_t>::max(), 127, 1.0f},
        {std::numeric_limits<std::int32_t>::min(), 0, 0.0f},
    };
    for (const Case& c : cases) {
        Processor s;
        (*s.params())[ParamIndex::Octave].set_plain(c.octave);
        (*s.params())[ParamIndex::Bend].set_normalized(1.0f);
        s.initialize(static_cast<float>(RATE));
        s.reset();
        const auto events = run_mono(s, sine(8 * HOP, 440, RATE), 512);
        ASSERT_GE(events.size(), 2u) << c.octave;
        // The bend comes before its note-on, so the synth is already in tune when the note starts.
        EXPECT_EQ(events[0].kind, K::PitchBend);
        EXPECT_NEAR(events[0].value, c.bend, 0.01f) << c.octave;
        EXPECT_EQ(events[1].kind, K::NoteOn);
        EXPECT_EQ(events[1].note, c.note) << c.octave;
    }
}

TEST_F(ProcessorTest, PitchBendOffSendsNoBendAtAll) {
    const double f = 440.0 * std::pow(2.0, 0.3 / 12.0);
    auto signal = sine(20 * HOP, f, RATE);
    // Growing the signal with zeros adds 20 hops of silence, more than the default release needs,
    // so the note ends inside the signal.
    signal.resize(40 * HOP, 0.0f);
    const auto events = run_mono(p, signal, 256);
    EXPECT_EQ(kinds(events), (std::vector<K>{K::NoteOn, K::NoteOff}));
    EXPECT_EQ(events[1].velocity, 0.5f);
}

TEST_F(ProcessorTest, PitchBendOnBendsTheNoteAndCentresAtTheEnd) {
    param(ParamIndex::Bend).set_normalized(1.0f);
    const double f = 440.0 * std::pow(2.0, 0.3 / 12.0); // 30 cents sharp
    auto signal = sine(20 * HOP, f, RATE);
    signal.resize(40 * HOP, 0.0f);
    const auto events = run_mono(p, signal, 256);
    // The shortest valid sequence is a bend, a note-on, a note-off and the centring bend.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].kind, K::PitchBend);
    EXPECT_EQ(events[1].kind, K::NoteOn);
    EXPECT_EQ(events[0].timing, events[1].timing);
    // 0.3 semitones above note 69 is 0.5 + 0.3 / 4 = 0.575.
    EXPECT_NEAR(events[0].value, 0.575f, 0.002f);
    EXPECT_EQ(events[1].note, 69);
    const auto& off = events[events.size() - 2];
    const auto& centre = events.back();
    EXPECT_EQ(off.kind, K::NoteOff);
    EXPECT_EQ(centre.kind, K::PitchBend);
    EXPECT_EQ(centre.value, 0.5f);
    EXPECT_EQ(off.timing, centre.timing);
    // Every bend between them moved by more than the epsilon, at most one per hop.
    float last = events[0].value;
    std::uint32_t last_time = events[1].timing;
    // The first two and last two events were checked above; this loop covers what lies between.
    // The centring bend is left out because it shares its timing with the note-off.
    for (std::size_t i = 2; i + 2 < events.size(); ++i) {
        ASSERT_EQ(events[i].kind, K::PitchBend);
        EXPECT_GT(std::fabs(events[i].value - last), BEND_EPSILON);
        EXPECT_GT(events[i].timing, last_time);
        last = events[i].value;
        last_time = events[i].timing;
    }
}

// What an observer saw of each hop, with the tracker's own values read right after it.
struct SeenHops {
    // Must be set before the first hop is processed, since observe() follows it without a check.
    const Processor* processor = nullptr;
    std::vector<HopObservation> hops;
    std::vector<float> tracker_levels;
    static void observe(void* context, const HopObservation& hop) {
        // The callback is a plain function with a context pointer, so the object passed at
        // registration must outlive it or be detached first.
        auto* self = static_cast<SeenHops*>(context);
        self->hops.push_back(hop);
        self->tracker_levels.push_back(self->processor->tracker(hop.mode)->level_db);
    }
};

TEST(ProcessorHopObserver, SeesEveryHopAndChangesNoEvent) {
    // The signal has 30 hops of 440 Hz, 20 hops of 523.25 Hz and 20 hops of silence, so it
    // includes an onset, a change of pitch and an ending.
    auto signal = sine(30 * HOP, 440.0, RATE);
    const auto second = sine(20 * HOP, 523.25, RATE);
    signal.insert(signal.end(), second.begin(), second.end());
    signal.resize(70 * HOP, 0.0f);
    for (const bool bend : {false, true}) {
        SCOPED_TRACE(bend ? "bend on" : "bend off");
        Processor plain;
        Processor watched;
        // Both processors get the same settings and the same signal, so any difference in their
        // events can only come from the observer.
        for (Processor* p : {&plain, &watched}) {
            (*p->params())[ParamIndex::Bend].set_normalized(bend ? 1.0f : 0.0f);
        }
        SeenHops seen;
        seen.processor = &watched;
        watched.set_hop_observer(&SeenHops::observe, &seen); // before initialize: it survives
        for (Processor* p : {&plain, &watched}) {
            p->initialize(static_cast<float>(RATE));
            p->reset();
        }
        const auto expected = run_mono(plain, signal, 300);
        const auto got = run_mono(watched, signal, 300);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, expected[i].kind);
            EXPECT_EQ(got[i].timing, expected[i].timing);
            EXPECT_EQ(got[i].note, expected[i].note);
            EXPECT_EQ(got[i].velocity, expected[i].velocity);
            EXPECT_EQ(got[i].value, expected[i].value);
        }
        ASSERT_EQ(seen.hops.size(), signal.size() / HOP);
        for (std::size_t k = 0; k < seen.hops.size(); ++k) {
            const std::size_t end = (k + 1) * HOP; // the hop's end in the signal
            // The reported timing is relative to the block. The first hop ends at sample 511,
            // which is offset 211 of the second 300-sample block.
            EXPECT_EQ((end - 1) % 300, seen.hops[k].timing) << k;
            EXPECT_EQ(seen.hops[k].level_db, seen.tracker_levels[k]);
        }
        // Hop 20 lies well inside the first tone; hop 65 lies in the silence that starts at hop
        // 50.
        EXPECT_NEAR(seen.hops[20].pitch, 69.0f, 0.01f);
        EXPECT_GT(seen.hops[20].confidence, 0.9f);
        EXPECT_EQ(seen.hops[65].pitch, 0.0f);

        // A null callback detaches the observer, so a further run must leave the recorded count
        // unchanged.
        watched.set_hop_observer(nullptr, nullptr);
        const std::size_t count = seen.hops.size();
        run_mono(watched, signal, 300);
        EXPECT_EQ(seen.hops.size(), count);
    }
}

TEST_F(ProcessorTest, ResetEndsTheSoundingNoteOnceAtOffsetZeroAndCentresTheBend) {
    param(ParamIndex::Bend).set_normalized(1.0f);
    const double f = 440.0 * std::pow(2.0, 0.3 / 12.0);
    run_mono(p, sine(8 * HOP, f, RATE), 512);
    ASSERT_EQ(p.sounding_note(), 69);
    // The last bend must be off centre here, otherwise the centring after the reset would have
    // nothing to prove.
    ASSERT_NE(p.last_bend(), 0.5f);
    p.reset();
    // A second reset before any block must not queue the note-off twice.
    p.reset();
    EventQueue q(8);
    std::vector<float> buf = sine(2 * HOP, 440, RATE);
    float* ch[] = {buf.data()};
    // Two hops are too few for a new onset, which takes six, so whatever appears in the queue
    // comes from the reset.
    p.process({ch, 1, 2 * HOP}, q);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].kind, K::NoteOff);
    EXPECT_EQ(q[0].note, 69);
    EXPECT_EQ(q[0].timing, 0u);
    EXPECT_EQ(q[0].velocity, 0.5f);
    EXPECT_EQ(q[1].kind, K::PitchBend); // the synth is not left bent for the next note
    EXPECT_EQ(q[1].value, 0.5f);
    EXPECT_EQ(q[1].timing, 0u);
    EXPECT_EQ(p.last_bend(), 0.5f);
    EXPECT_EQ(p.meter()->note.load(), -1);
    q.clear();
    p.reset(); // nothing sounds now
    p.process({ch, 1, 16}, q);
    EXPECT_TRUE(q.empty());
}

TEST_F(ProcessorTest, ZeroSampleBlockSendsPendingNoteOffAndSwitchesMode) {
    run_mono(p, sine(8 * HOP, 440, RATE), 512);
    p.reset();
    param(ParamIndex::Bass).set_normalized(1.0f);
    param(ParamIndex::Settle).set_normalized(1.0f);
    EventQueue q(8);
    // With zero samples the channel pointer may be null. The block still reads the settings and
    // sends what is pending.
    p.process({nullptr, 1, 0}, q);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].kind, K::NoteOff);
    EXPECT_EQ(p.active_mode(), dsp::TrackerMode::Bass);
    // The new settle time goes to the tracker that is now active; the melody tracker keeps its 3
    // hops.
    EXPECT_EQ(p.tracker(dsp::TrackerMode::Bass)->settle_hops, 8u);
    EXPECT_EQ(p.tracker(dsp::TrackerMode::Melody)->settle_hops, 3u);
}

// A change of "bass", "octave" or "bend" while a note sounds is answered at offset 0 of the
// block that first reads it: no note is left to a tracker that will never end it, and the bend
// is always measured against the key that sounds.
TEST_F(ProcessorTest, SettingsChangedWhileANoteSoundsAreAnsweredAtTheBlockStart) {
    struct Case {
        const char* name;
        ParamIndex param;
        float normalized;
        std::vector<K> kinds;
        std::vector<int> notes; // note of each note event, in order
    };
    // Switching to bass ends the note and centres the bend, as the bass tracker does not know that
    // note. An octave change moves the key: 0.75 is +1, so 69 becomes 81, and 0 is -2, so it
    // becomes 45. Turning the bend off only centres it and the note goes on.
    const Case cases[] = {
        {"bass on", ParamIndex::Bass, 1.0f, {K::NoteOff, K::PitchBend}, {69}},
        {"octave +1", ParamIndex::Octave, 0.75f, {K::NoteOff, K::NoteOn}, {69, 81}},
        {"octave -2", ParamIndex::Octave, 0.0f, {K::NoteOff, K::NoteOn}, {69, 45}},
        {"bend off", ParamIndex::Bend, 0.0f, {K::PitchBend}, {}},
    };
    const double f = 440.0 * std::pow(2.0, 0.3 / 12.0); // 30 cents sharp: bent off centre
    for (const Case& c : cases) {
        Processor q;
        q.initialize(static_cast<float>(RATE));
        q.reset();
        (*q.params())[ParamIndex::Bend].set_normalized(1.0f);
        std::vector<float> tone = sine(20 * HOP, f, RATE);
        run_mono(q, {tone.begin(), tone.begin() + 8 * HOP}, 512);
        ASSERT_EQ(q.sounding_note(), 69) << c.name;
        const float velocity = static_cast<float>(119) / 127.0f;

        (*q.params())[c.param].set_normalized(c.normalized);
        EventQueue out(16);
        // run_mono() worked on a copy, so the tone is still intact and continues exactly where the
        // first 8 hops ended.
        float* ch[] = {tone.data() + 8 * HOP};
        q.process({ch, 1, 100}, out); // no hop completes: only the block-start answer
        EXPECT_EQ(kinds({out.begin(), out.end()}), c.kinds) << c.name;
        std::vector<int> notes;
        for (const MidiOutEvent& e : out) {
            EXPECT_EQ(e.timing, 0u) << c.name;
            if (e.kind == K::NoteOn) {
                EXPECT_EQ(e.velocity, velocity) << c.name << ": the moved note keeps its velocity";
            }
            if (e.kind == K::PitchBend) {
                EXPECT_EQ(e.value, 0.5f) << c.name;
            }
            if (e.kind != K::PitchBend) {
                notes.push_back(e.note);
            }
        }
        EXPECT_EQ(notes, c.notes) << c.name;

        // The rest of the tone: a moved note is bent as before, never pinned at an end.
        const auto rest = run_mono(q, {tone.begin() + 8 * HOP + 100, tone.end()}, 512);
        // Pitch and key move by the same 12 semitones per octave, so the distance stays 0.3 and
        // the bend stays near 0.575. In the cases without bend this loop finds nothing to check.
        for (const MidiOutEvent& e : rest) {
            if (e.kind == K::PitchBend) {
                EXPECT_NEAR(e.value, 0.575f, 0.01f) << c.name;
            }
        }
    }
}

TEST_F(ProcessorTest, AnOctaveShiftAtTheEndOfTheKeyRangeMovesNothing) {
    param(ParamIndex::Octave).set_plain(10.0); // as a restored state may hold it
    std::vector<float> tone = sine(9 * HOP, 440, RATE);
    run_mono(p, {tone.begin(), tone.begin() + 8 * HOP}, 512);
    ASSERT_EQ(p.sounding_note(), 127); // 69 + 120, limited
    // 69 + 132 is also limited to 127. The key stays the same, so ending and restarting the note
    // would only produce a needless retrigger.
    param(ParamIndex::Octave).set_plain(11.0);
    EventQueue q(8);
    float* ch[] = {tone.data() + 8 * HOP};
    p.process({ch, 1, 100}, q);
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(p.sounding_note(), 127);
}

// While a note sounds or its note-off is pending, the status is a tail, so that a host that
// puts quiet plug-ins to sleep keeps calling until the note-off is out.
TEST_F(ProcessorTest, StatusIsATailWhileANoteIsOwed) {
    std::vector<float> buf = sine(8 * HOP, 440, RATE);
    float* first[] = {buf.data()};
    float* second[] = {buf.data() + 4 * HOP};
    EventQueue q(16);
    // Four hops end before the onset in hop 6, so no note is owed yet.
    EXPECT_EQ(p.process({first, 1, 4 * HOP}, q).status, ProcessStatus::Normal);
    const ProcessResult sounding = p.process({second, 1, 4 * HOP}, q);
    ASSERT_EQ(p.sounding_note(), 69);
    EXPECT_EQ(sounding.status, ProcessStatus::Tail);
    // The tail is the 5 release hops plus one more, 3072 samples.
    EXPECT_EQ(sounding.tail_samples, 6u * HOP); // default release: 5 hops at 48 kHz
    // The free function must arrive at the same length from the settings and the rate alone.
    EXPECT_EQ(sounding.tail_samples, note_tail_samples(*p.params(), static_cast<float>(RATE)));
    p.reset();
    EXPECT_EQ(p.process({first, 1, 0}, q).status, ProcessStatus::Normal); // the note-off is out
}

// With "Fast response" the tail the status gives is the one the host is told for the same
// settings, in either range: the fast method's shorter hops and the stretch it still hears.
TEST_F(ProcessorTest, FastResponseStatusTailMatchesTheToldTail) {
    param(ParamIndex::Fast).set_plain(1.0);
    for (const double bass : {0.0, 1.0}) {
        param(ParamIndex::Bass).set_plain(bass);
        std::vector<float> buf = sine(16 * HOP, bass > 0.0 ? 110.0 : 440.0, RATE);
        float* ch[] = {buf.data()};
        EventQueue q(64);
        const ProcessResult r = p.process({ch, 1, 16 * HOP}, q);
        ASSERT_GE(p.sounding_note(), 0) << "bass " << bass;
        EXPECT_TRUE(p.active_fast());
        EXPECT_EQ(r.status, ProcessStatus::Tail);
        EXPECT_EQ(r.tail_samples, note_tail_samples(*p.params(), static_cast<float>(RATE)));
        EXPECT_GE(r.tail_samples, 53u * 48u) << "at least the default release of 53 ms";
    }
}

TEST_F(ProcessorTest, ModeSwitchEndsTheNoteThenTheNewTrackerTakesOver) {
    run_mono(p, sine(8 * HOP, 440, RATE), 512);
    ASSERT_EQ(p.sounding_note(), 69);
    param(ParamIndex::Bass).set_normalized(1.0f);
    // Bass needs 8 hops for a frame: a 110 Hz tone starts note 45 there.
    const auto events = run_mono(p, sine(16 * HOP, 110, RATE), 512);
    ASSERT_GE(events.size(), 2u);
    // The old note ends at the block start, before the bass tracker has heard anything.
    EXPECT_EQ(events[0].kind, K::NoteOff);
    EXPECT_EQ(events[0].note, 69);
    EXPECT_EQ(events[0].timing, 0u);
    EXPECT_EQ(events[1].kind, K::NoteOn);
    // 110 Hz is two octaves below 440 Hz, so 69 - 24 = 45.
    EXPECT_EQ(events[1].note, 45);
    EXPECT_GE(events[1].timing, 8 * HOP - 1);
}

TEST(Processor, InitializeReadsTheModeAndEndsTheSoundingNote) {
    Processor p;
    (*p.params())[ParamIndex::Bass].set_normalized(1.0f);
    p.initialize(48000.0f);
    // initialize() takes the mode straight from the parameters; no block has been processed yet.
    EXPECT_EQ(p.active_mode(), dsp::TrackerMode::Bass);
    (*p.params())[ParamIndex::Bass].set_normalized(0.0f);
    p.initialize(48000.0f);
    p.reset();
    EXPECT_FALSE(p.pending_note_off());
    run_mono(p, sine(8 * HOP, 440, RATE), 512);
    // The new trackers know nothing of note 69: it ends at the start of the next block.
    p.initialize(44100.0f);
    // initialize() has no queue to write to, so it only marks the note-off as pending. The note
    // counts as sounding until the next process() sends it.
    EXPECT_EQ(p.sounding_note(), 69);
    EXPECT_TRUE(p.pending_note_off());
    EventQueue q(8);
    p.process({nullptr, 1, 0}, q);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].kind, K::NoteOff);
    EXPECT_EQ(q[0].note, 69);
}

} // namespace
} // namespace hummerlin::lib

namespace hummerlin::lib {
namespace {

// Whatever a block brings (notes that start, change and end under bend; the octave, the range
// and bend switched under a sounding note; a reset), it appends no more than max_events of its
// size, the room each face reserves at activation, with either method; end_all then closes
// what sounds.
TEST(ProcessorEvents, NoBlockAppendsMoreThanMaxEventsAndEndAllClosesWhatSounds) {
    // Steps of a fifth every 120 ms with short gaps, so notes start, change and end often.
    std::vector<float> audio;
    for (int k = 0; k < 24; ++k) {
        const auto tone = sine(static_cast<std::size_t>(0.12 * RATE),
                               220.0 * ((k % 2) != 0 ? 1.5 : 1.0), RATE, 0.4f);
        audio.insert(audio.end(), tone.begin(), tone.end());
        audio.resize(audio.size() + ((k % 3) == 0 ? 2400 : 0), 0.0f);
    }
    for (const bool fast : {false, true}) {
        for (const std::uint32_t block : {1u, 37u, 512u, 513u, 1500u, 4096u}) {
            SCOPED_TRACE(testing::Message() << "block " << block << (fast ? ", fast" : ""));
            Processor p;
            ParameterSet& params = *p.params();
            params[ParamIndex::Bend].set_normalized(1.0f);
            params[ParamIndex::Fast].set_normalized(fast ? 1.0f : 0.0f);
            p.initialize(static_cast<float>(RATE));
            p.reset();
            EventQueue q(max_events(block));
            std::size_t most = 0;
            std::size_t last_step = 0;
            for (std::size_t start = 0; start + block <= audio.size(); start += block) {
                // Every 40 ms or so a block start owes answers, at counts that meet one another.
                const std::size_t step = start / 2048;
                if (step != last_step) {
                    last_step = step;
                    if (step % 5 == 4) {
                        params[ParamIndex::Octave].set_normalized(step % 10 == 4 ? 0.75f : 0.5f);
                    }
                    if (step % 7 == 6) {
                        params[ParamIndex::Bend].set_normalized(step % 14 == 6 ? 0.0f : 1.0f);
                    }
                    if (step % 11 == 10) {
                        params[ParamIndex::Bass].set_normalized(step % 22 == 10 ? 1.0f : 0.0f);
                    }
                    if (step % 13 == 12) {
                        p.reset();
                    }
                }
                std::vector<float> part(audio.begin() + static_cast<std::ptrdiff_t>(start),
                                        audio.begin() + static_cast<std::ptrdiff_t>(start + block));
                float* ch[] = {part.data()};
                q.clear();
                p.process({ch, 1, block}, q);
                most = std::max(most, q.size());
                ASSERT_LE(q.size(), max_events(block)) << "at sample " << start;
            }
            EXPECT_GE(most, block >= 512 ? 3u : 1u); // the blocks did carry events
            params[ParamIndex::Bend].set_normalized(1.0f);
            q.clear();
            p.end_all(7, q);
            EXPECT_LE(q.size(), END_ALL_EVENTS);
            for (const MidiOutEvent& e : q) {
                EXPECT_EQ(e.timing, 7u);
            }
            EXPECT_EQ(p.sounding_note(), -1);
            EXPECT_EQ(p.last_bend(), BEND_CENTRE);
            q.clear();
            p.end_all(0, q);
            EXPECT_TRUE(q.empty()) << "nothing is ended twice";
        }
    }
}

} // namespace
} // namespace hummerlin::lib
