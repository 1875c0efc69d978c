// The decimator: how many halvings each rate gets, where its outputs fall, the half-band's
// exact response, and what it leaves the analysis: against the same tone sampled at the
// decimated rate, the tracker's pitch within 0.5 cents and its level within 0.1 dB.

#include "dsp/half_band_decimator.hpp"
#include "dsp/pitch_tracker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace hummerlin::dsp {
namespace {

std::vector<float> decimate(HalfBandDecimator& d, const std::vector<float>& in) {
    std::vector<float> out;
    for (const float x : in) {
        float y = 0.0f;
        if (d.push(x, y)) {
            out.push_back(y);
        }
    }
    return out;
}

TEST(DecimationStages, TheSmallestPowerOfTwoThatReaches50kHz) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float rate;
        std::uint32_t stages;
    };
    const Case cases[] = {
        {8000.0f, 0},
        {44100.0f, 0},
        {48000.0f, 0},
        {50000.0f, 0},
        {std::nextafter(50000.0f, inf), 1},
        {88200.0f, 1},
        {96000.0f, 1},
        {100000.0f, 1},
        {176400.0f, 2},
        {192000.0f, 2},
        {384000.0f, 3},
        {1234567.8f, 5}, // 38580.24 Hz
        {1e7f, 8},
        {std::numeric_limits<float>::max(), 113},
        // Rates the hosts refuse still give an answer: no halving.
        {0.0f, 0},
        {-96000.0f, 0},
        {inf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decimation_stages(c.rate), c.stages) << c.rate;
        EXPECT_EQ(HalfBandDecimator(c.rate).stages(), c.stages) << c.rate;
        if (c.stages > 0) {
            const float r = decimated_rate(c.rate);
            EXPECT_EQ(r, std::ldexp(c.rate, -static_cast<int>(c.stages))) << c.rate;
            EXPECT_GT(r, DECIMATION_CEILING_HZ / 2.0f) << c.rate;
            EXPECT_LE(r, DECIMATION_CEILING_HZ) << c.rate;
        }
    }
    EXPECT_EQ(decimated_rate(96000.0f), 48000.0f);
    EXPECT_EQ(decimated_rate(176400.0f), 44100.0f);
    EXPECT_EQ(decimated_rate(44100.0f), 44100.0f);
}

// At 50 kHz and below every sample comes straight out, bit for bit (denormals and NaN too).
TEST(HalfBandDecimator, PassesEverySampleUnchangedAtAndBelow50kHz) {
    HalfBandDecimator d(48000.0f);
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 10000; ++i) {
        const std::uint32_t b = bits(rng);
        float x = 0.0f;
        std::memcpy(&x, &b, sizeof x);
        float y = 1.0f;
        ASSERT_TRUE(d.push(x, y));
        ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << i;
    }
}

// One output per 2^k inputs, completed by the last input of each group, from the first group
// on and again after a reset.
TEST(HalfBandDecimator, AnOutputCompletesEachGroupOf2PowKInputs) {
    for (const float rate : {96000.0f, 192000.0f, 384000.0f, 1234567.8f}) {
        HalfBandDecimator d(rate);
        const std::uint32_t group = 1u << d.stages();
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint32_t i = 0; i < 8 * group; ++i) {
                float y = 0.0f;
                EXPECT_EQ(d.push(0.25f, y), (i + 1) % group == 0) << rate << ", input " << i;
            }
            d.reset();
        }
    }
}

// One stage is y = 1/2 x[n-3] + 9/32 (x[n-2] + x[n-4]) - 1/32 (x[n] + x[n-6]) at every second
// input: an impulse on an odd input shows the even taps, one on an even input the odd ones.
// Dyadic taps: DC passes exactly, the input's Nyquist frequency is removed exactly.
TEST(HalfBandDecimator, OneStageIsTheSevenTapHalfBand) {
    HalfBandDecimator d(96000.0f);
    std::vector<float> odd(16, 0.0f);
    odd[1] = 1.0f;
    EXPECT_EQ(decimate(d, odd), (std::vector<float>{-0.03125f, 0.28125f, 0.28125f, -0.03125f, 0.0f,
                                                    0.0f, 0.0f, 0.0f}));
    d.reset();
    std::vector<float> even(16, 0.0f);
    even[2] = 1.0f;
    EXPECT_EQ(decimate(d, even),
              (std::vector<float>{0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));

    for (const float rate : {96000.0f, 384000.0f}) {
        HalfBandDecimator dc(rate);
        const std::vector<float> steady = decimate(dc, std::vector<float>(4096, 0.375f));
        EXPECT_EQ(steady.back(), 0.375f) << rate;
        HalfBandDecimator nyquist(rate);
        std::vector<float> alternating(4096);
        for (std::size_t i = 0; i < alternating.size(); ++i) {
            alternating[i] = i % 2 ? -0.5f : 0.5f;
        }
        EXPECT_EQ(decimate(nyquist, alternating).back(), 0.0f) << rate;
    }
}

TEST(HalfBandDecimator, ResetForgetsTheHistory) {
    HalfBandDecimator used(192000.0f);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> junk(1001);
    for (float& x : junk) {
        x = noise(rng);
    }
    decimate(used, junk);
    used.reset();
    HalfBandDecimator fresh(192000.0f);
    std::vector<float> tone(4000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = std::sin(0.01f * static_cast<float>(i));
    }
    EXPECT_EQ(decimate(used, tone), decimate(fresh, tone));
}

// A sine, or a tone with 16 harmonics of 1/h below 17 kHz (brighter than a voice, and below
// the Nyquist frequency of every decimated rate), at `rate`.
std::vector<float> bright_tone(double hz, double rate, double seconds, bool harmonics) {
    std::vector<float> v(static_cast<std::size_t>(seconds * rate));
    const int top = harmonics ? std::min(16, static_cast<int>(17000.0 / hz)) : 1;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // sin(h a) by the recurrence sin((h+1) a) = 2 cos a sin(h a) - sin((h-1) a).
        const double a = 2.0 * 3.141592653589793 * hz * static_cast<double>(i) / rate + 0.3;
        const double twice_cos = 2.0 * std::cos(a);
        double previous = 0.0;
        double current = std::sin(a);
        double s = 0.0;
        for (int h = 1; h <= top; ++h) {
            s += current / h;
            const double next = twice_cos * current - previous;
            previous = current;
            current = next;
        }
        v[i] = static_cast<float>((harmonics ? 0.3 : 0.5) * s);
    }
    return v;
}

struct Analysis {
    double pitch = 0.0; // mean over the voiced hops, MIDI note
    double level_db = 0.0;
};

Analysis analyse(TrackerMode mode, float rate, const std::vector<float>& x) {
    PitchTracker t(mode, rate);
    TrackerNotes notes;
    Analysis a;
    int hops = 0;
    for (std::size_t h = 0; (h + 1) * HOP_SIZE <= x.size(); ++h) {
        notes.clear();
        t.process_hop(x.data() + h * HOP_SIZE, notes);
        if (h >= 10) { // the frame full of the tone
            a.pitch += t.pitch;
            a.level_db += t.level_db;
            ++hops;
        }
    }
    a.pitch /= hops;
    a.level_db /= hops;
    return a;
}

// What the decimator costs the analysis: the tracker at the decimated rate, fed the decimated
// tone, against the same tracker fed that tone sampled at the decimated rate.
TEST(HalfBandDecimator, KeepsPitchWithinHalfACentAndLevelWithinATenthOfADecibel) {
    struct Range {
        TrackerMode mode;
        std::vector<double> hz; // edges and middle of the range
    };
    const Range ranges[] = {{TrackerMode::Melody, {55.0, 220.0, 1175.0}},
                            {TrackerMode::Bass, {29.1, 110.0, 494.0}}};
    double worst_cents = 0.0;
    double worst_db = 0.0;
    for (const float rate : {88200.0f, 96000.0f, 192000.0f, 384000.0f, 1234567.8f}) {
        const float analysed = decimated_rate(rate);
        for (const Range& r : ranges) {
            for (const double hz : r.hz) {
                for (const bool harmonics : {false, true}) {
                    SCOPED_TRACE(std::to_string(rate) + " Hz, tone " + std::to_string(hz) +
                                 (harmonics ? " Hz with harmonics" : " Hz sine"));
                    HalfBandDecimator d(rate);
                    const Analysis got = analyse(
                        r.mode, analysed, decimate(d, bright_tone(hz, rate, 0.4, harmonics)));
                    const Analysis want =
                        analyse(r.mode, analysed, bright_tone(hz, analysed, 0.4, harmonics));
                    ASSERT_GT(want.pitch, 0.0);
                    EXPECT_NEAR(got.pitch, want.pitch, 0.005);
                    EXPECT_NEAR(got.level_db, want.level_db, 0.1);
                    worst_cents = std::max(worst_cents, 100.0 * std::abs(got.pitch - want.pitch));
                    worst_db = std::max(worst_db, std::abs(got.level_db - want.level_db));
                }
            }
        }
    }
    std::printf("decimated against native: pitch within %.3f cents, level within %.3f dB\n",
                worst_cents, worst_db);
}

} // namespace
} // namespace hummerlin::dsp
