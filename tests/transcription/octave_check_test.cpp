// The checks of notes against the take's audio: a tone above the real-time range, heard as its
// own half, is raised an octave, a note near the range's top read a semitone off is moved,
// and a low note heard in rumble is removed; real notes,
// whatever their harmonics, are kept.

#include "transcription/octave_check.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace hummerlin::transcription {
namespace {

constexpr double RATE = 48000.0;
constexpr double LENGTH_S = 0.5;

// Half a second of a tone on `midi` with harmonics of the given levels (dB, the first for the
// fundamental), and a trace holding it.
TakeTrace take_of(double midi, const std::vector<double>& harmonics_db, float pitch_shift = 0) {
    TakeTrace t;
    t.sample_rate = RATE;
    t.pitch_shift = pitch_shift;
    t.total_frames = static_cast<std::uint64_t>(LENGTH_S * RATE);
    t.audio.resize(t.total_frames);
    const double f0 = 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
    for (std::size_t i = 0; i < t.audio.size(); ++i) {
        double s = 0.0;
        for (std::size_t k = 0; k < harmonics_db.size(); ++k) {
            const double f = static_cast<double>(k + 1) * f0;
            s += std::pow(10.0, harmonics_db[k] / 20.0) *
                 std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / RATE);
        }
        t.audio[i] = static_cast<float>(0.2 * s);
    }
    return t;
}

std::vector<RenderedNote> one_note(int note, const TakeTrace& t) {
    return {RenderedNote{0, t.total_frames, static_cast<std::uint8_t>(note), 100}};
}

TEST(OctaveCheck, MovesOnlyATonePlainlyAnOctaveOrASemitoneFromTheNote) {
    const struct {
        const char* what;
        double sounding; // the tone's own pitch
        std::vector<double> harmonics_db;
        int heard; // the note the real-time analysis gave
        int expected;
    } cases[] = {
        {"a whistle at C7 heard as C6", 96, {0.0, -40.0}, 84, 96},
        {"a whistle at E6 heard as E5", 88, {0.0}, 76, 88},
        {"a whistle at C6, heard right", 84, {0.0}, 84, 84},
        {"a reed with a weak fundamental", 78, {-20.0, 0.0, -20.0, -28.0, -28.0}, 78, 78},
        {"a voice with a strong second harmonic", 76, {-10.0, 0.0, -6.0, -12.0}, 76, 76},
        {"a low note is never checked", 72, {0.0}, 60, 60},
        {"an ocarina at D#6 read a semitone flat", 87, {0.0, -30.0}, 86, 87},
        {"a whistle at D6 read a semitone sharp", 86, {0.0}, 87, 86},
        {"a whistle at D6 in tune", 86, {0.0}, 86, 86},
        {"a whistle at C#7 heard as C6", 97, {0.0}, 84, 97},
    };
    for (const auto& c : cases) {
        const TakeTrace t = take_of(c.sounding, c.harmonics_db);
        auto notes = one_note(c.heard, t);
        raise_octave_errors(t, notes);
        EXPECT_EQ(notes[0].note, c.expected) << c.what;
    }
}

TEST(OctaveCheck, LeavesNotesAloneWithoutAudioOrRoom) {
    TakeTrace t = take_of(96, {0.0});
    // The octave parameter's shift is taken off before the pitch is looked at.
    auto shifted = one_note(96, t);
    t.pitch_shift = 12.0f;
    raise_octave_errors(t, shifted);
    EXPECT_EQ(shifted[0].note, 108);

    auto top = one_note(120, t); // no MIDI note an octave up
    raise_octave_errors(t, top);
    EXPECT_EQ(top[0].note, 120);

    std::vector<RenderedNote> short_note = {RenderedNote{0, 1000, 84, 100}};
    raise_octave_errors(t, short_note);
    EXPECT_EQ(short_note[0].note, 84);

    TakeTrace silent = take_of(96, {0.0});
    silent.audio.clear(); // the caller kept no audio
    auto kept = one_note(84, silent);
    raise_octave_errors(silent, kept);
    EXPECT_EQ(kept[0].note, 84);

    // A note reaching past the audio kept is looked at only where there is audio.
    auto beyond = std::vector<RenderedNote>{RenderedNote{0, 10 * t.total_frames, 84, 100}};
    t.pitch_shift = 0.0f;
    raise_octave_errors(t, beyond);
    EXPECT_EQ(beyond[0].note, 96);
}

// Rumble: white noise through two one-pole low-passes at 30 Hz.
TakeTrace rumble_take() {
    TakeTrace t = take_of(60, {});
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double a = std::exp(-2.0 * std::numbers::pi * 30.0 / RATE);
    double s1 = 0.0, s2 = 0.0;
    for (float& x : t.audio) {
        s1 = a * s1 + (1.0 - a) * noise(rng);
        s2 = a * s2 + (1.0 - a) * s1;
        x = static_cast<float>(s2);
    }
    return t;
}

TEST(ToneCheck, RemovesLowNotesOnlyWhereNoToneSounds) {
    const TakeTrace rumble = rumble_take();
    for (const int heard : {21, 24, 30}) {
        auto notes = one_note(heard, rumble);
        remove_toneless_low_notes(rumble, notes);
        EXPECT_TRUE(notes.empty()) << "rumble heard as " << heard;
    }
    // A note above the checked range is kept, whatever its audio.
    auto high = one_note(40, rumble);
    remove_toneless_low_notes(rumble, high);
    EXPECT_EQ(high.size(), 1u);

    const struct {
        const char* what;
        double pitch;
        std::vector<double> harmonics_db;
    } basses[] = {
        {"a bass E1 with its harmonics", 28, {0.0, -3.0, -6.0, -10.0}},
        {"a B0 whose fundamental is weak", 23, {-25.0, 0.0, -3.0, -6.0}},
        {"a short note in a run", 33, {0.0, -3.0, -6.0}},
    };
    for (const auto& b : basses) {
        const TakeTrace t = take_of(b.pitch, b.harmonics_db);
        auto notes = one_note(static_cast<int>(b.pitch), t);
        if (std::string(b.what).find("short") != std::string::npos) {
            notes[0].offset_sample = static_cast<std::uint64_t>(0.11 * RATE);
        }
        remove_toneless_low_notes(t, notes);
        EXPECT_EQ(notes.size(), 1u) << b.what;
    }
    TakeTrace kept = rumble_take();
    kept.audio.clear(); // the caller kept no audio
    auto notes = one_note(21, kept);
    remove_toneless_low_notes(kept, notes);
    EXPECT_EQ(notes.size(), 1u);
}

} // namespace
} // namespace hummerlin::transcription
