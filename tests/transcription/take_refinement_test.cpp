// The offline note refinement on hand-made traces: each rule on the situation it exists for,
// and the cases it must leave alone.

#include "dsp/pitch_tracker.hpp"
#include "transcription/take_refinement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace hummerlin::transcription {
namespace {

constexpr double RATE = 48000.0;
constexpr std::size_t HOP = 512;
constexpr std::size_t FRAME = 2048;
constexpr double HOP_S = HOP / RATE;

// A stretch of sound: a steady pitch (0: unpitched) at a level.
struct Sound {
    double start_s;
    double end_s;
    float pitch;
    float level_db;
};

// The trace the engine would measure for `sounds`: each hop's level is that of the sound at
// its middle, its pitch that of the sound in the middle of the older half of its frame.
TakeTrace trace_of(const std::vector<Sound>& sounds, double length_s) {
    TakeTrace t;
    t.sample_rate = RATE;
    t.hop_size = HOP;
    t.frame_size = FRAME;
    t.total_frames = static_cast<std::uint64_t>(length_s * RATE);
    auto at = [&](double s) -> const Sound* {
        for (const Sound& x : sounds) {
            if (s >= x.start_s && s < x.end_s) {
                return &x;
            }
        }
        return nullptr;
    };
    for (std::size_t k = 0; (k + 1) * HOP <= t.total_frames; ++k) {
        TraceHop h;
        const Sound* now = at((static_cast<double>(k) + 0.5) * HOP_S);
        h.level_db = now != nullptr ? now->level_db : -120.0f;
        const double older = (static_cast<double>((k + 1) * HOP) - 0.75 * FRAME) / RATE;
        const Sound* then = k + 1 >= FRAME / HOP ? at(older) : nullptr;
        if (then != nullptr && then->pitch > 0.0f && now != nullptr) {
            h.pitch = then->pitch;
            h.confidence = 0.95f;
        }
        t.hops.push_back(h);
    }
    return t;
}

RenderedNote note(double on_s, double off_s, int n, int velocity = 100) {
    return RenderedNote{static_cast<std::uint64_t>(on_s * RATE),
                        static_cast<std::uint64_t>(off_s * RATE), static_cast<std::uint8_t>(n),
                        static_cast<std::uint8_t>(velocity)};
}

double onset_s(const RenderedNote& n) {
    return static_cast<double>(n.onset_sample) / RATE;
}
double offset_s(const RenderedNote& n) {
    return static_cast<double>(n.offset_sample) / RATE;
}

std::vector<int> numbers(const std::vector<RenderedNote>& notes) {
    std::vector<int> v;
    for (const auto& n : notes) {
        v.push_back(n.note);
    }
    return v;
}

void expect_ordered(const std::vector<RenderedNote>& notes) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_LT(notes[i].onset_sample, notes[i].offset_sample) << i;
        if (i > 0) {
            EXPECT_LE(notes[i - 1].offset_sample, notes[i].onset_sample) << i;
        }
    }
}

TEST(TakeRefinement, NoteAfterSilenceStartsAtItsAttackAndEndsWhereTheVoiceStops) {
    const auto trace = trace_of({{1.0, 1.5, 60.0f, -20.0f}}, 2.5);
    // The engine: a settle time and a frame late, a release window late.
    const auto out = refine_notes(trace, {note(1.09, 1.56, 60, 70)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(onset_s(out[0]), 1.0, HOP_S);
    EXPECT_NEAR(offset_s(out[0]), 1.5, HOP_S);
    EXPECT_EQ(out[0].note, 60);
    // The attack's level, mapped as the engine maps it.
    EXPECT_EQ(out[0].velocity, dsp::velocity_for_level(-20.0f, trace.gate_db));
}

TEST(TakeRefinement, LegatoChangeMovesToThePitchChangeWithoutOverlap) {
    const auto trace = trace_of({{1.0, 1.5, 60.0f, -20.0f}, {1.5, 2.0, 62.0f, -20.0f}}, 2.5);
    const auto out = refine_notes(trace, {note(1.09, 1.59, 60), note(1.59, 2.06, 62)});
    ASSERT_EQ(numbers(out), (std::vector<int>{60, 62}));
    EXPECT_NEAR(onset_s(out[1]), 1.5, 0.03);
    EXPECT_EQ(out[0].offset_sample, out[1].onset_sample);
    expect_ordered(out);
}

TEST(TakeRefinement, OnsetNeverCrossesThePreviousNotesEnd) {
    // A same-pitch note right after a short break: its pitch run reaches back into the first.
    const auto trace = trace_of({{1.0, 1.5, 60.0f, -20.0f}, {1.5, 2.0, 60.0f, -20.0f}}, 2.5);
    const auto out = refine_notes(trace, {note(1.09, 1.3, 60), note(1.3, 2.06, 60)});
    ASSERT_EQ(out.size(), 2u);
    expect_ordered(out);
}

TEST(TakeRefinement, ArtefactsAtAChangeAreRemovedAndTheNeighboursJoined) {
    struct Case {
        const char* what;
        int middle;
        int before;
        int after;
        double middle_s;
        bool sung; // the middle note is in the sound, not only in the engine's notes
    };
    const Case cases[] = {
        {"common period far below both", 45, 60, 62, 0.04, false},
        {"between the two neighbours", 61, 60, 63, 0.04, false},
        {"a glide through a note", 61, 60, 63, 0.12, false},
        {"previous note re-triggered", 60, 60, 64, 0.03, false},
        {"a real note between them", 61, 60, 63, 0.15, true},
        {"a real low note", 45, 60, 62, 0.3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double change = 1.5;
        const double after_s = c.sung ? change + c.middle_s : change;
        std::vector<Sound> sounds = {{1.0, change, static_cast<float>(c.before), -20.0f},
                                     {after_s, 2.2, static_cast<float>(c.after), -20.0f}};
        if (c.sung) {
            sounds.push_back({change, after_s, static_cast<float>(c.middle), -20.0f});
        }
        const auto trace = trace_of(sounds, 3.0);
        const double a_end = change + 0.09; // the engine decides a settle time and a frame late
        const double b_start = a_end + c.middle_s;
        const auto out =
            refine_notes(trace, {note(1.09, a_end, c.before), note(a_end, b_start, c.middle),
                                 note(b_start, 2.26, c.after)});
        if (c.sung) {
            ASSERT_EQ(numbers(out), (std::vector<int>{c.before, c.middle, c.after}));
            EXPECT_NEAR(onset_s(out[1]), change, 0.03);
        } else {
            ASSERT_EQ(numbers(out), (std::vector<int>{c.before, c.after}));
            EXPECT_NEAR(onset_s(out[1]), change, 0.03);
            EXPECT_EQ(out[0].offset_sample, out[1].onset_sample);
        }
        expect_ordered(out);
    }
}

TEST(TakeRefinement, OctaveFlipInsideAHeldSoundIsFoldedBack) {
    const auto trace = trace_of({{1.0, 3.0, 60.0f, -20.0f}}, 3.5);
    const auto flip =
        refine_notes(trace, {note(1.09, 1.8, 60), note(1.8, 2.0, 72), note(2.0, 3.06, 60)});
    ASSERT_EQ(numbers(flip), (std::vector<int>{60}));
    EXPECT_NEAR(onset_s(flip[0]), 1.0, HOP_S);
    EXPECT_NEAR(offset_s(flip[0]), 3.0, HOP_S);

    // An octave held longer than a flip is a sung leap.
    const auto leap =
        refine_notes(trace, {note(1.09, 1.5, 60), note(1.5, 2.2, 72), note(2.2, 3.06, 60)});
    EXPECT_EQ(numbers(leap), (std::vector<int>{60, 72, 60}));
}

TEST(TakeRefinement, LevelDipInAHeldPitchIsARestrike) {
    // The engine held one note through a 100 ms gap in which the sound faded but stayed
    // voiced.
    const auto trace = trace_of(
        {{1.0, 1.4, 60.0f, -20.0f}, {1.4, 1.5, 60.0f, -40.0f}, {1.5, 2.0, 60.0f, -14.0f}}, 2.5);
    const auto out = refine_notes(trace, {note(1.09, 2.06, 60)});
    ASSERT_EQ(numbers(out), (std::vector<int>{60, 60}));
    EXPECT_NEAR(onset_s(out[0]), 1.0, HOP_S);
    EXPECT_NEAR(offset_s(out[0]), 1.4, HOP_S);
    EXPECT_NEAR(onset_s(out[1]), 1.5, HOP_S);
    EXPECT_NEAR(offset_s(out[1]), 2.0, HOP_S);
    // Each part has the velocity of its own attack.
    EXPECT_EQ(out[1].velocity, dsp::velocity_for_level(-14.0f, trace.gate_db));

    // A short tremolo dip is not a new note.
    const auto tremolo = trace_of(
        {{1.0, 1.4, 60.0f, -20.0f}, {1.4, 1.42, 60.0f, -40.0f}, {1.42, 2.0, 60.0f, -20.0f}}, 2.5);
    EXPECT_EQ(refine_notes(tremolo, {note(1.09, 2.06, 60)}).size(), 1u);
}

TEST(TakeRefinement, NoteSungAgainWithNoRestIsTwoNotes) {
    // A brief small dip, then an attack peaking well above the old note's level.
    const auto trace = trace_of(
        {{1.0, 1.4, 60.0f, -20.0f}, {1.4, 1.42, 60.0f, -25.0f}, {1.42, 2.0, 60.0f, -14.0f}}, 2.5);
    const auto out = refine_notes(trace, {note(1.09, 2.06, 60)});
    ASSERT_EQ(numbers(out), (std::vector<int>{60, 60}));
    EXPECT_NEAR(offset_s(out[0]), 1.4, 2 * HOP_S);
    EXPECT_NEAR(onset_s(out[1]), 1.4, 2 * HOP_S);
    expect_ordered(out);

    // The same dip coming back only to the old level is a held note's wobble; a rise with no
    // dip before it is a swell.
    for (const auto& sounds :
         {std::vector<Sound>{
              {1.0, 1.4, 60.0f, -20.0f}, {1.4, 1.42, 60.0f, -25.0f}, {1.42, 2.0, 60.0f, -20.0f}},
          std::vector<Sound>{
              {1.0, 1.4, 60.0f, -20.0f}, {1.4, 1.42, 60.0f, -18.0f}, {1.42, 2.0, 60.0f, -14.0f}}}) {
        EXPECT_EQ(refine_notes(trace_of(sounds, 2.5), {note(1.09, 2.06, 60)}).size(), 1u);
    }
}

TEST(TakeRefinement, WithEveryRuleOffOrNoTraceTheNotesStayAsTheyWere) {
    const auto trace = trace_of({{1.0, 1.5, 60.0f, -20.0f}, {1.5, 2.0, 45.0f, -20.0f}}, 2.5);
    const std::vector<RenderedNote> in = {note(1.09, 1.59, 60, 80), note(1.59, 2.06, 45, 90)};
    RefineRules off;
    off.onsets = off.offsets = off.transitions = off.octave_flips = off.restrikes = off.velocity =
        off.audio_octaves = off.audio_tones = false;
    for (const auto& out : {refine_notes(trace, in, off), refine_notes(TakeTrace{}, in)}) {
        ASSERT_EQ(out.size(), in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            EXPECT_EQ(out[i].onset_sample, in[i].onset_sample);
            EXPECT_EQ(out[i].offset_sample, in[i].offset_sample);
            EXPECT_EQ(out[i].note, in[i].note);
            EXPECT_EQ(out[i].velocity, in[i].velocity);
        }
    }
    EXPECT_TRUE(refine_notes(trace, {}).empty());
}

TEST(TakeRefinement, SmoothedPitchFollowsTheSoundAndIgnoresASingleSlip) {
    auto trace = trace_of({{1.0, 2.0, 60.3f, -20.0f}}, 2.5);
    const std::size_t slip = static_cast<std::size_t>(1.5 / HOP_S);
    trace.hops[slip].pitch = 72.3f;
    const auto p = smoothed_pitch(trace);
    ASSERT_EQ(p.size(), trace.hops.size());
    for (std::size_t k = static_cast<std::size_t>(1.05 / HOP_S);
         k < static_cast<std::size_t>(1.9 / HOP_S); ++k) {
        EXPECT_FLOAT_EQ(p[k], 60.3f) << k;
    }
    EXPECT_EQ(p[static_cast<std::size_t>(0.5 / HOP_S)], 0.0f);
    EXPECT_EQ(p[static_cast<std::size_t>(2.2 / HOP_S)], 0.0f);
}

} // namespace
} // namespace hummerlin::transcription
