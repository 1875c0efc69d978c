/*
 * Pins the conversions between a parameter's plain value, its normalised 0 to 1 form and its text.
 * The cases go from normalising defaults, through snapping and display, to parsing typed text and
 * rounding to integers. Expected values depend on the ranges in the parameter table, so changing a
 * range, step or default there means revisiting them.
 */
#include "lib/param_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace hummerlin::lib {
namespace {

const ParamSpec& spec(ParamIndex p) {
    return spec_of(p);
}

TEST(ParamValues, DefaultsNormaliseAsHostsSeeThem) {
    // Each fraction is (default - minimum) / (maximum - minimum). Gate runs from -70 to -10, so a
    // default of -45 gives 25/60.
    const std::pair<ParamIndex, float> cases[] = {
        {ParamIndex::Gate, 25.0f / 60.0f}, {ParamIndex::Split, 50.0f / 220.0f},
        {ParamIndex::Conf, 0.2f / 0.65f},  {ParamIndex::Settle, 12.0f / 70.0f},
        {ParamIndex::Rel, 33.0f / 190.0f}, {ParamIndex::Octave, 0.5f},
        {ParamIndex::Bass, 0.0f},          {ParamIndex::Bend, 0.0f},
        {ParamIndex::Thru, 0.0f},
    };
    for (const auto& [p, n] : cases) {
        EXPECT_NEAR(normalize(spec(p), spec(p).default_value), n, 1e-7) << spec(p).id;
    }
}

TEST(ParamValues, NormalisedValuesSnapToTheGrid) {
    struct Case {
        ParamIndex p;
        float n;
        double plain;
    };
    // Input outside 0 to 1 is held at the ends and NaN counts as the minimum. Octave spans four
    // steps from -2: 0.625 is 2.5 steps, rounded to 3, giving 1, while 0.374 is 1.496 steps,
    // rounded to 1, giving -1. A switch turns on only above one half.
    const Case cases[] = {
        {ParamIndex::Split, 0.26f, 85.0}, // 87.2 cents -> nearest multiple of 5
        {ParamIndex::Gate, 0.5f, -40.0},   {ParamIndex::Gate, -3.0f, -70.0},
        {ParamIndex::Gate, 7.0f, -10.0},   {ParamIndex::Gate, NAN, -70.0},
        {ParamIndex::Conf, 1.0f, 0.95f},   {ParamIndex::Conf, 0.0f, 0.3f},
        {ParamIndex::Octave, 0.625f, 1.0}, // 2.5 rounds away from zero
        {ParamIndex::Octave, 0.5f, 0.0},   {ParamIndex::Octave, 0.374f, -1.0},
        {ParamIndex::Bass, 0.5f, 0.0},     {ParamIndex::Bass, 0.51f, 1.0},
    };
    for (const Case& c : cases) {
        // The comparison is exact, which is why the Conf limits are written as float literals:
        // 0.95f widened to double is not the double 0.95.
        EXPECT_EQ(plain_from_normalized(spec(c.p), c.n), c.plain) << spec(c.p).id << " " << c.n;
    }
}

TEST(ParamValues, DisplayTexts) {
    struct Case {
        ParamIndex p;
        double plain;
        bool unit;
        const char* text;
    };
    // The flag adds the unit where the parameter has one; Octave and Conf read the same either
    // way. Conf keeps two decimals, and switches show words.
    const Case cases[] = {
        {ParamIndex::Gate, -45.0, true, "-45 dB"},   {ParamIndex::Gate, -45.0, false, "-45"},
        {ParamIndex::Split, 80.0, true, "80 cents"}, {ParamIndex::Settle, 32.0, true, "32 ms"},
        {ParamIndex::Rel, 53.0, true, "53 ms"},      {ParamIndex::Conf, 0.5, true, "0.50"},
        {ParamIndex::Conf, 0.95f, false, "0.95"},    {ParamIndex::Conf, 0.3f, false, "0.30"},
        {ParamIndex::Octave, -2.0, true, "-2"},      {ParamIndex::Octave, 1.0, false, "1"},
        {ParamIndex::Bass, 1.0, true, "On"},         {ParamIndex::Thru, 0.0, true, "Off"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_plain(spec(c.p), c.plain, c.unit), c.text) << spec(c.p).id;
    }
    // The value is snapped before it is printed: 0.26 is 87.2 cents, shown as 85.
    EXPECT_EQ(format_normalized(spec(ParamIndex::Split), 0.26f, false), "85");
}

TEST(ParamValues, TypedTextIsParsedOrRejected) {
    struct Case {
        ParamIndex p;
        const char* text;
        std::optional<double> plain;
    };
    // Numbers beyond the range are limited, while text that is no number gives nullopt. A unit
    // must be set off by a space, so "-50dB" fails. Octave takes whole numbers only. Switches
    // never reject: anything but "on" or "true", in any case, means off, even "1". Typed values
    // are not snapped to the grid, so 87.5 cents stays 87.5.
    const Case cases[] = {
        {ParamIndex::Gate, "-50 dB", -50.0},
        {ParamIndex::Gate, "-50", -50.0},
        {ParamIndex::Gate, "  -50  ", -50.0},
        {ParamIndex::Gate, "-50 dB dB", -50.0},
        {ParamIndex::Gate, "-50dB", std::nullopt},
        {ParamIndex::Gate, "-120", -70.0},
        {ParamIndex::Gate, "loud", std::nullopt},
        {ParamIndex::Gate, "", std::nullopt},
        {ParamIndex::Gate, "inf", std::nullopt},
        {ParamIndex::Gate, "nan", std::nullopt},
        {ParamIndex::Gate, "1e999", -10.0},
        {ParamIndex::Gate, "-1e999", -70.0},
        {ParamIndex::Split, "87.5 cents", 87.5},
        {ParamIndex::Conf, "0.7", 0.7},
        {ParamIndex::Octave, "1", 1.0},
        {ParamIndex::Octave, "-9", -2.0},
        {ParamIndex::Octave, "99999999999999999999", 2.0},
        {ParamIndex::Octave, "1.5", std::nullopt},
        {ParamIndex::Octave, "+1", 1.0},
        {ParamIndex::Octave, "+-1", std::nullopt},
        {ParamIndex::Gate, "+-50", std::nullopt},
        {ParamIndex::Gate, "++50", std::nullopt},
        {ParamIndex::Bass, "on", 1.0},
        {ParamIndex::Bass, "On", 1.0},
        {ParamIndex::Bass, " ON ", 1.0},
        {ParamIndex::Bass, "true", 1.0},
        {ParamIndex::Bass, "TRUE", 1.0},
        {ParamIndex::Bass, "yes", 0.0},
        {ParamIndex::Bass, "1", 0.0},
        {ParamIndex::Bass, "", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_text(spec(c.p), c.text), c.plain) << spec(c.p).id << " '" << c.text << "'";
    }
}

TEST(ParamValues, TextsBeyondADoublesRangeLandAtTheMatchingEnd) {
    // Too large: the end of its sign. Too small: zero, limited to the range.
    struct Case {
        ParamIndex p;
        // A std::string and not a pointer, because some cases are concatenated and the temporaries
        // would be gone before the loop reads them.
        std::string text;
        double plain;
    };
    // Gate's range lies wholly below zero, so a vanishing number of either sign becomes zero and
    // is then limited to -10, the maximum. For Conf and Split, zero lies below the range and ends
    // at the minimum, 0.3 and 30. The 400-digit cases overflow or vanish without any exponent, and
    // the longest exponents do not fit an integer themselves.
    const Case cases[] = {
        {ParamIndex::Conf, "1.5e999", 0.95f},
        {ParamIndex::Conf, "-1.5e999", 0.3f},
        {ParamIndex::Conf, "1.5e-999", 0.3f},
        {ParamIndex::Gate, "-2.5e-999", -10.0},
        {ParamIndex::Gate, "0.0000015e-400", -10.0},
        {ParamIndex::Gate, "0.001e311", -10.0},
        {ParamIndex::Gate, "-0.001e311", -70.0},
        {ParamIndex::Gate, "1E+400", -10.0},
        {ParamIndex::Gate, std::string(400, '9') + ".5", -10.0},
        {ParamIndex::Gate, "-" + std::string(400, '9') + ".5", -70.0},
        {ParamIndex::Gate, "-0." + std::string(400, '0') + "1", -10.0},
        {ParamIndex::Gate, "1e99999999999999999999999", -10.0},
        {ParamIndex::Gate, "-1e99999999999999999999999", -70.0},
        {ParamIndex::Gate, "-1e-99999999999999999999999", -10.0},
        {ParamIndex::Split, "1.5e-999 cents", 30.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_text(spec(c.p), c.text), c.plain) << spec(c.p).id << " '" << c.text << "'";
    }
}

TEST(ParamValues, RoundingSaturates) {
    // Halves round away from zero, NaN becomes 0, and values too large for 32 bits stop at the
    // nearest limit.
    EXPECT_EQ(round_to_i32(2.5), 3);
    EXPECT_EQ(round_to_i32(-2.5), -3);
    EXPECT_EQ(round_to_i32(NAN), 0);
    EXPECT_EQ(round_to_i32(1e20), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not
    // give an int literal.
    EXPECT_EQ(round_to_i32(-1e20), -2147483647 - 1);
}

} // namespace
} // namespace hummerlin::lib
