// The production analysis against the plain transcription: level, pitch, confidence and note
// records must agree bit for bit, hop after hop, on many kinds of input, in both modes.

#include "dsp/pitch_tracker.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace hummerlin::dsp {
namespace {

using test::TWO_PI;

// A signal generator per case: sample index -> value, at the given sample rate.
struct Signal {
    std::string name;
    // Generators may keep running state between calls, so a caller must start at index 0 and pass
    // consecutive indices; skipping or repeating one would change the waveform.
    std::function<float(std::size_t, double)> sample;
};

// Builds the seven test inputs. Two generators keep a running phase and two a random engine in
// function-level statics, which outlive the returned vector, so a rebuilt list still shares them.
// Index 0 resets them, which makes each run repeatable as long as runs do not interleave.
std::vector<Signal> signals() {
    std::vector<Signal> out;
    out.push_back(
        {"vibrato voice", [](std::size_t i, double sr) {
             const double t = static_cast<double>(i) / sr;
             // The sine moves the pitch half a semitone either way, from about 213.7 Hz to 226.4
             // Hz, 5.5 times a second.
             const double f = 220.0 * std::pow(2.0, 0.5 / 12.0 * std::sin(TWO_PI * 5.5 * t));
             static double phase = 0.0;
             if (i == 0) {
                 phase = 0.0;
             }
             // The frequency changes per sample, so the phase has to be summed step by step; sin(2
             // pi f t) with a moving f would give a different pitch curve.
             phase += TWO_PI * f / sr;
             return static_cast<float>(0.4 * std::sin(phase) + 0.2 * std::sin(2.0 * phase) +
                                       0.1 * std::sin(3.0 * phase));
         }});
    out.push_back({"glide with noise", [](std::size_t i, double sr) {
                       static std::mt19937 rng;
                       static double phase = 0.0;
                       if (i == 0) {
                           rng.seed(3);
                           phase = 0.0;
                       }
                       const double t = static_cast<double>(i) / sr;
                       const double f = 60.0 * std::pow(2.0, t * 2.0); // two octaves a second
                       phase += TWO_PI * f / sr;
                       // Built anew for each sample, the distribution carries no saved second
                       // value over from an earlier call, so reseeding the engine is enough to
                       // repeat the noise.
                       std::normal_distribution<double> noise(0.0, 0.08);
                       return static_cast<float>(0.3 * std::sin(phase) + noise(rng));
                   }});
    out.push_back({"white noise", [](std::size_t i, double) {
                       static std::mt19937 rng;
                       if (i == 0) {
                           rng.seed(11);
                       }
                       std::uniform_real_distribution<float> u(-0.5f, 0.5f);
                       return u(rng);
                   }});
    out.push_back({"notes with gaps and octave jumps", [](std::size_t i, double sr) {
                       static const double freqs[] = {330.0, 0.0,   660.0, 165.0, 0.0,
                                                      0.0,   494.0, 247.0, 98.0,  41.0};
                       // Each entry lasts 0.12 s, about 5760 samples at 48 kHz, and the table
                       // starts again after ten entries. A frequency of 0 stands for silence.
                       const std::size_t seg =
                           static_cast<std::size_t>(static_cast<double>(i) / (0.12 * sr)) % 10;
                       const double f = freqs[seg];
                       const double t = static_cast<double>(i) / sr;
                       // Amplitude cycles through 0.02, 0.32 and 0.62 with the segment, so the
                       // step from 660 Hz (segment 2) to 165 Hz (segment 3) also falls from 0.62
                       // to 0.02.
                       const double amp = 0.02 + 0.3 * (seg % 3);
                       return f == 0.0 ? 0.0f : static_cast<float>(amp * std::sin(TWO_PI * f * t));
                   }});
    out.push_back({"square wave with decay", [](std::size_t i, double sr) {
                       const double t = static_cast<double>(i) / sr;
                       // The envelope falls from 1 to about 0.12 and jumps back every 0.7 s, which
                       // gives repeated attacks without silence between them.
                       const double env = std::exp(-3.0 * std::fmod(t, 0.7));
                       return static_cast<float>(
                           env * (std::sin(TWO_PI * 130.0 * t) >= 0.0 ? 0.25 : -0.25));
                   }});
    out.push_back({"quiet beating pair", [](std::size_t i, double sr) {
                       const double t = static_cast<double>(i) / sr;
                       // The two tones drift in and out of phase seven times a second, so the
                       // amplitude swings between 0 and 0.008.
                       return static_cast<float>(0.004 * std::sin(TWO_PI * 300.0 * t) +
                                                 0.004 * std::sin(TWO_PI * 307.0 * t));
                   }});
    out.push_back({"signed zeros and tiny values", [](std::size_t i, double) {
                       // The cycle is -0, +0, -2e-20, 3e-30, -4e-20, 5e-30, -6e-20. In single
                       // precision the square of 2e-20 is subnormal and that of 3e-30 is zero, so
                       // rounding at the very bottom of the range is compared too.
                       const std::size_t k = i % 7;
                       return k == 0   ? -0.0f
                              : k == 1 ? 0.0f
                                       : (k % 2 ? 1e-30f : -1e-20f) * static_cast<float>(k);
                   }});
    return out;
}

struct Settings {
    float gate_db, split_cents, min_confidence;
    std::size_t settle;
    std::uint32_t release;
};

// Feeds the same hops to two trackers that differ only in analysis path. There are 2 modes, 3
// rates, 7 signals and 3 settings, so 126 runs of 120 hops. An ASSERT failure leaves the whole
// test at the first mismatch, before the coverage counts at the end are checked.
TEST(FastPathIdentity, TrackerOutputsMatchReferenceBitForBit) {
    const Settings settings[] = {
        {-45.0f, 80.0f, 0.5f, 3, 5}, {-70.0f, 30.0f, 0.3f, 2, 2}, {-30.0f, 200.0f, 0.8f, 8, 12}};
    std::size_t voiced = 0, weak = 0, unpitched = 0, records = 0;
    for (TrackerMode mode : {TrackerMode::Melody, TrackerMode::Bass}) {
        for (float sr : {44100.0f, 48000.0f, 96000.0f}) {
            for (const Signal& sig : signals()) {
                for (const Settings& s : settings) {
                    PitchTracker fast(mode, sr);
                    PitchTracker ref(mode, sr);
                    ref.set_analysis_path(PitchTracker::AnalysisPath::Reference);
                    // Both trackers need the same thresholds, or a difference in notes could come
                    // from the settings instead of the analysis.
                    for (PitchTracker* t : {&fast, &ref}) {
                        t->gate_db = s.gate_db;
                        t->split_cents = s.split_cents;
                        t->min_confidence = s.min_confidence;
                        t->settle_hops = s.settle;
                        t->release_hops = s.release;
                    }
                    SCOPED_TRACE(testing::Message()
                                 << sig.name << " sr " << sr << " mode " << static_cast<int>(mode)
                                 << " gate " << s.gate_db);
                    test::Hop hop{};
                    // Runs on across hops to keep the signal continuous, and starts at 0 for each
                    // run, which resets the generators' static state.
                    std::size_t index = 0;
                    for (std::size_t h = 0; h < 120; ++h) {
                        for (float& x : hop) {
                            x = sig.sample(index++, static_cast<double>(sr));
                        }
                        TrackerNotes a, b;
                        fast.process_hop(hop.data(), a);
                        ref.process_hop(hop.data(), b);
                        // Comparing the bits is stricter than comparing floats: -0 and +0 count as
                        // different, while identical NaNs count as equal.
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.level_db),
                                  std::bit_cast<std::uint32_t>(ref.level_db))
                            << "hop " << h;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.pitch),
                                  std::bit_cast<std::uint32_t>(ref.pitch))
                            << "hop " << h;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.confidence()),
                                  std::bit_cast<std::uint32_t>(ref.confidence()))
                            << "hop " << h;
                        // The loop below indexes both lists up to a.size(), so the sizes must
                        // match first.
                        ASSERT_EQ(a.size(), b.size()) << "hop " << h;
                        for (std::size_t k = 0; k < a.size(); ++k) {
                            ASSERT_EQ(a[k].flags, b[k].flags);
                            ASSERT_EQ(a[k].note, b[k].note);
                            ASSERT_EQ(a[k].velocity, b[k].velocity);
                        }
                        records += a.size();
                        // Reading only the fast tracker is enough for the counts, since the
                        // assertions above have shown that the reference gives the same values.
                        if (fast.pitch > 0.0f) {
                            ++voiced;
                            // At most 0.85 means no lag fell below the threshold: the fallback.
                            weak += fast.confidence() <= 0.85f ? 1 : 0;
                        } else if (h >= 8) {
                            // Hops 0 to 7 are left out, so a run that merely starts without a
                            // pitch does not help to reach the required count.
                            ++unpitched;
                        }
                    }
                    ASSERT_EQ(fast.current_note(), ref.current_note());
                }
            }
        }
    }
    // The signals must reach every branch of the lag search, and the note logic.
    EXPECT_GT(voiced, 1000u);
    EXPECT_GT(weak, 50u);
    EXPECT_GT(unpitched, 500u);
    EXPECT_GT(records, 100u);
}

// From pure noise (`noise` 1) to a clean sine of `period` samples (`noise` 0).
void fill_frame(std::vector<float>& frame, float noise, double period, std::mt19937& rng) {
    // One value is drawn per sample even when `noise` is 0, so the engine advances equally for
    // each frame of a given size.
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = (1.0f - noise) *
                       static_cast<float>(std::sin(TWO_PI * static_cast<double>(i) / period)) +
                   noise * u(rng);
    }
}

// Whether the fast and the reference estimate of `frame` agree bit for bit; `pitch` is what
// they found.
::testing::AssertionResult same_estimate(PitchDetector& fast, PitchDetector& ref,
                                         const std::vector<float>& frame, float& pitch) {
    // Each path runs on its own detector, so neither can pick up working state left by the other.
    const PitchEstimate a = fast.estimate(frame.data());
    const PitchEstimate b = ref.estimate_reference(frame.data());
    pitch = a.pitch;
    if (std::bit_cast<std::uint32_t>(a.pitch) != std::bit_cast<std::uint32_t>(b.pitch) ||
        std::bit_cast<std::uint32_t>(a.confidence) != std::bit_cast<std::uint32_t>(b.confidence)) {
        return ::testing::AssertionFailure()
               << "fast pitch " << a.pitch << " confidence " << a.confidence << ", reference "
               << b.pitch << " confidence " << b.confidence;
    }
    return ::testing::AssertionSuccess();
}

TEST(FastPathIdentity, DetectorMatchesReferenceOnRandomFrames) {
    std::mt19937 rng(5);
    for (std::size_t n : {2048u, 4096u}) {
        // The longer frame goes with the lower range: 55 to 1200 Hz for 2048 samples, 28 to 500 Hz
        // for 4096.
        PitchDetector fast(n, 48000.0f, n == 2048 ? 55.0f : 28.0f, n == 2048 ? 1200.0f : 500.0f);
        PitchDetector ref(n, 48000.0f, n == 2048 ? 55.0f : 28.0f, n == 2048 ? 1200.0f : 500.0f);
        std::vector<float> frame(n);
        for (int trial = 0; trial < 200; ++trial) {
            // From pure noise to a nearly clean periodic frame.
            fill_frame(frame, static_cast<float>(trial % 10) / 9.0f, 40.0 + 7.3 * trial, rng);
            float pitch = 0.0f;
            ASSERT_TRUE(same_estimate(fast, ref, frame, pitch)) << "N=" << n << " trial " << trial;
        }
    }
}

// Frame sizes beyond the two modes: the smallest the fast path takes, sizes below, at and above
// its cache block, and lag ranges reaching the top of the search. Lags 2 .. N/4 are searched.
TEST(FastPathIdentity, DetectorMatchesReferenceAcrossFrameSizes) {
    std::mt19937 rng(17);
    const float sr = 48000.0f;
    std::size_t voiced = 0, unvoiced = 0;
    for (std::size_t n : {16u, 32u, 64u, 256u, 1024u, 2048u, 8192u}) {
        // A period of n / 4 samples is the longest searched: for n = 2048 that is 512 samples, or
        // 93.75 Hz. The upper limit sr / 2 is a period of two samples.
        const float min_freq = sr / static_cast<float>(n / 4);
        PitchDetector fast(n, sr, min_freq, sr / 2.0f);
        PitchDetector ref(n, sr, min_freq, sr / 2.0f);
        // With an empty lag range both paths could agree without having searched anything.
        ASSERT_LT(fast.min_lag(), fast.max_lag()) << "N=" << n;
        std::vector<float> frame(n);
        for (int trial = 0; trial < 60; ++trial) {
            // Six noise levels against ten periods give 30 distinct pairs, each met twice with
            // fresh noise. For n = 16 the periods run from 2.5 to 6.1 samples, past the longest
            // lag of 4.
            fill_frame(frame, static_cast<float>(trial % 6) / 5.0f,
                       2.5 + static_cast<double>(n / 4) * (trial % 10) / 10.0, rng);
            float pitch = 0.0f;
            ASSERT_TRUE(same_estimate(fast, ref, frame, pitch)) << "N=" << n << " trial " << trial;
            // The conditional yields the counter itself, so the increment lands on whichever one
            // was chosen; a pitch of 0 counts as unvoiced.
            ++(pitch > 0.0f ? voiced : unvoiced);
        }
    }
    // Both outcomes of the search occur, so the comparison covers more than empty results.
    EXPECT_GT(voiced, 100u);
    EXPECT_GT(unvoiced, 20u);
}

} // namespace
} // namespace hummerlin::dsp
