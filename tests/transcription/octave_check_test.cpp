// The check of high notes against the take's audio: a tone above the real-time range, heard
// as its own half, is raised an octave; real notes, whatever their harmonics, are kept.

#include "transcription/octave_check.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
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

TEST(OctaveCheck, RaisesOnlyATonePlainlyAnOctaveAboveTheNote) {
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

} // namespace
} // namespace hummerlin::transcription
