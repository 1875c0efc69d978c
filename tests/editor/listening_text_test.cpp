/*
 * Checks the text and the bar length shown for what the plug-in hears and plays, with tables of
 * inputs and exact expected output. The tests share only two symbol strings, so they run in any
 * order. Most rows sit on an edge: a rounding tie, the lowest or highest note, or input with no
 * meaning as a level or pitch.
 */
#include "editor/listening_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hummerlin::editor {
namespace {

// Held as std::string so that the expectations can join them to literals with +.
const std::string DOT = MIDDLE_DOT;
const std::string CENT = CENT_SIGN;

// The octave is note / 12 - 1: 60 gives 5 - 1 = 4 with remainder 0, so C4; 127 is 10 * 12 + 7, so
// G9.
TEST(NoteName, SharpsAndOctaves) {
    const struct {
        int note;
        const char* name;
    } cases[] = {{0, "C-1"},  {1, "C#-1"}, {11, "B-1"}, {12, "C0"}, {59, "B3"}, {60, "C4"},
                 {61, "C#4"}, {69, "A4"},  {70, "A#4"}, {72, "C5"}, {127, "G9"}};
    for (const auto& c : cases) {
        EXPECT_EQ(note_name(c.note), c.name) << c.note;
    }
}

// "quiet" begins where rounding would reach -60: -59.5 is quiet, -59.4 is still -59. Ties go to
// the even number, and -0.5 must lose its minus sign when it rounds to zero.
TEST(LevelCaption, QuietThresholdAndHalfToEvenRounding) {
    const struct {
        float level;
        const char* text;
    } cases[] = {
        {-120.0f, "quiet"},
        {-59.5f, "quiet"},
        {-59.4f, "-59 dB"},
        {-23.4f, "-23 dB"},
        {-23.5f, "-24 dB"},
        {-22.5f, "-22 dB"},
        {-0.5f, "0 dB"},
        {-0.4f, "0 dB"},
        {0.5f, "0 dB"},
        {1.5f, "2 dB"},
        {2.5f, "2 dB"},
        {3.0f, "3 dB"},
        {-std::numeric_limits<float>::infinity(), "quiet"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(level_caption(c.level), c.text) << c.level;
    }
}

// The fill is (dB + 60) / 60 held to 0..1, so -30 gives 0.5 and 3 stops at 1. NaN has no fill at
// all, which is why the result is an optional.
TEST(MeterFill, LinearInDecibelsAndClamped) {
    EXPECT_FLOAT_EQ(*meter_fill(-120.0f), 0.0f);
    EXPECT_FLOAT_EQ(*meter_fill(-60.0f), 0.0f);
    EXPECT_FLOAT_EQ(*meter_fill(-30.0f), 0.5f);
    // Adding 60 to -59.4f cancels most of its digits, so the few-ULP tolerance of EXPECT_FLOAT_EQ
    // would be too tight.
    EXPECT_NEAR(*meter_fill(-59.4f), 0.6f / 60.0f, 1e-6f);
    EXPECT_FLOAT_EQ(*meter_fill(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(*meter_fill(3.0f), 1.0f);
    EXPECT_FALSE(meter_fill(std::numeric_limits<float>::quiet_NaN()).has_value());
}

// Cents count from the nearest note, not from the one below: 59.96 rounds to 60 and reads C4 -4.
// An exact zero still carries its plus sign.
TEST(PitchText, NoteCentsSignAndRounding) {
    const struct {
        float pitch;
        std::string text;
    } cases[] = {
        {69.12f, "A4 +12" + CENT}, {68.9f, "A4 -10" + CENT}, {69.0f, "A4 +0" + CENT},
        {69.5f, "A#4 -50" + CENT}, {60.0f, "C4 +0" + CENT},  {59.96f, "C4 -4" + CENT},
        {0.6f, "C#-1 -40" + CENT}, {127.0f, "G9 +0" + CENT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pitch_text(c.pitch), c.text) << c.pitch;
    }
}

TEST(PitchText, NoPitchShowsTheMiddleDot) {
    for (float p : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                    -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(pitch_text(p), DOT) << p;
    }
}

// Note 0 is a real note, so only negative numbers mean that nothing is played.
TEST(OutText, NoteOrDot) {
    EXPECT_EQ(out_text(-1), "out  " + DOT);
    EXPECT_EQ(out_text(-40), "out  " + DOT);
    EXPECT_EQ(out_text(0), "out  C-1");
    EXPECT_EQ(out_text(60), "out  C4");
    EXPECT_EQ(out_text(72), "out  C5");
    EXPECT_EQ(out_text(127), "out  G9");
}

} // namespace
} // namespace hummerlin::editor
