/*
 * Drives PluginCore directly with raw channel pointers and checks the buffers, the event list and
 * the saved state it leaves behind. The core needs a set-up before it can be activated, and
 * processing before that leaves the output alone. Tests change parameters and the layout on the
 * core between parts, and clear the event list before counting what the next part adds. The last
 * tests derive the tail length from rate, release time and last status, and check that flushing
 * denormals ends with its scope.
 */
#include "host/plugin_core.hpp"

#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace hummerlin::host {
namespace {

using lib::ParamIndex;

using tests::sine;

struct Core : ::testing::Test {
    PluginCore core{512};
    // The set-up has to come first, since activate() fails without one. ASSERT_TRUE leaves only
    // this helper when it fails, not the test that called it.
    void activate(float rate = 48000.0f) {
        core.set_setup({rate, 1024, ProcessMode::Realtime});
        ASSERT_TRUE(core.activate());
        core.reset();
    }
};

TEST_F(Core, NothingReachesTheProcessorBeforeActivation) {
    // The output starts at 7 so that even written silence would show.
    std::vector<float> in = sine(600, 440, 48000), out(600, 7.0f);
    const float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    EXPECT_FALSE(core.activate()); // no set-up yet
    core.process_part({ins, 1, outs, 1}, 0, 600);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_TRUE(core.events().empty());
}

TEST_F(Core, SeparateBuffersAreCopiedAndMissingInputsZeroed) {
    activate();
    // With pass-through on, the output carries the input, so the copy can be checked sample by
    // sample. Layout 1 is stereo, but only one input is given: the second channel must come out as
    // zeros, not as the 9s it started with.
    core.params()[ParamIndex::Thru].set_normalized(1.0f);
    core.layout().select(1);
    std::vector<float> left = sine(64, 440, 48000), right(64, 0.0f);
    std::vector<float> out_l(64, 9.0f), out_r(64, 9.0f);
    const float* ins[] = {left.data()};
    float* outs[] = {out_l.data(), out_r.data()};
    core.process_part({ins, 1, outs, 2}, 0, 64);
    EXPECT_EQ(out_l, left);
    EXPECT_EQ(out_r, right);
}

TEST_F(Core, InPlacePartsWorkOnTheirOwnRange) {
    activate();
    std::vector<float> buf(100, 0.25f);
    float* outs[] = {buf.data()};
    const float* ins[] = {buf.data()};
    // Start 40 and length 20 cover samples 40 to 59. The rest of the buffer must keep its 0.25, as
    // it belongs to other parts of the same block.
    core.process_part({ins, 1, outs, 1}, 40, 20);
    for (std::size_t i = 0; i < buf.size(); ++i) {
        EXPECT_EQ(buf[i], (i >= 40 && i < 60) ? 0.0f : 0.25f) << i;
    }
}

TEST_F(Core, NullOrMissingOutputsAreSkipped) {
    activate();
    float* null_outs[] = {nullptr};
    core.process_part({nullptr, 0, null_outs, 1}, 0, 64);
    core.process_part({nullptr, 0, nullptr, 0}, 0, 64);
    // Two outputs are announced without an array, so the array pointer has to be checked before
    // the count is used.
    core.process_part({nullptr, 0, nullptr, 2}, 0, 64);
    EXPECT_TRUE(core.events().empty());
}

TEST_F(Core, OutputsTheLayoutDoesNotCoverAreSilenced) {
    // Buffers of 64 samples, each case processing the part [16, 48): only that part changes.
    constexpr std::uint32_t N = 64, START = 16, PART = 32;
    const std::vector<float> dry = sine(N, 440, 48000), other = sine(N, 660, 48000);
    struct Case {
        const char* what;
        std::uint32_t layout;
        // Buffer 0 holds `dry`, 1 `other`, 2 and 3 garbage; -1 stands for a null pointer.
        std::vector<int> ins, outs;
        // Per buffer: 'D' / 'O' the dry / other input when passed through (else silence),
        // 'S' silence, '.' untouched.
        const char* want;
    };
    // The aliasing rows fix the order of work. With outputs {2, 0}, the extra output is the input
    // buffer itself: silencing it before the input has been read would leave buffer 2 silent
    // instead of dry. With {2, 2}, the extra output is the one just written, so silencing it at
    // all would wipe the result.
    const Case cases[] = {
        {"mono layout, two separate outputs", 0, {0, 1}, {2, 3}, "..DS"},
        {"mono layout, two channels in place", 0, {0, 1}, {0, 1}, "DS.."},
        {"extra output aliases the processed input", 0, {0}, {2, 0}, "S.D."},
        {"extra output repeats the processed output", 0, {0}, {2, 2}, "..D."},
        {"first output without memory", 0, {0, 1}, {-1, 3}, "...S"},
        {"stereo, first output without memory", 1, {0, 1}, {-1, 3}, "...S"},
        {"stereo layout, three outputs", 1, {0, 1}, {0, 1, 3}, "DO.S"},
    };
    activate();
    for (const bool thru : {false, true}) {
        core.params()[ParamIndex::Thru].set_normalized(thru ? 1.0f : 0.0f);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (thru ? ", pass-through on" : ", pass-through off"));
            ASSERT_TRUE(core.layout().select(c.layout));
            std::vector<std::vector<float>> buf = {dry, other, std::vector<float>(N, 9.0f),
                                                   std::vector<float>(N, 9.0f)};
            // The in-place cases overwrite their inputs, so the expected values come from this
            // copy and from the untouched dry and other signals.
            const std::vector<std::vector<float>> before = buf;
            // The pointers stay valid because buf is not resized after this.
            auto pointer = [&buf](int i) {
                return i < 0 ? nullptr : buf[static_cast<std::size_t>(i)].data();
            };
            std::vector<const float*> ins;
            std::vector<float*> outs;
            for (const int i : c.ins) {
                ins.push_back(pointer(i));
            }
            for (const int i : c.outs) {
                outs.push_back(pointer(i));
            }
            core.process_part({ins.data(), static_cast<std::uint32_t>(ins.size()), outs.data(),
                               static_cast<std::uint32_t>(outs.size())},
                              START, PART);
            for (std::size_t b = 0; b < buf.size(); ++b) {
                for (std::uint32_t i = 0; i < N; ++i) {
                    // Starts as the old content, which remains the expected value outside the part
                    // and for buffers marked '.'.
                    float want = before[b][i];
                    if (i >= START && i < START + PART) {
                        switch (c.want[b]) {
                        case 'D':
                            want = thru ? dry[i] : 0.0f;
                            break;
                        case 'O':
                            want = thru ? other[i] : 0.0f;
                            break;
                        case 'S':
                            want = 0.0f;
                            break;
                        default:
                            break;
                        }
                    }
                    ASSERT_EQ(buf[b][i], want) << "buffer " << b << " sample " << i;
                }
            }
            // The core is shared by all the cases, so events from one must not pile up into the
            // next.
            core.events().clear();
        }
    }
}

TEST_F(Core, SineBecomesANoteAndAStateLoadEndsIt) {
    activate();
    // A quarter of a second, 12,000 samples, handed over in one part although the set-up names a
    // block of 1,024. At 440 Hz the detected note is 69.
    std::vector<float> in = sine(48000 / 4, 440, 48000);
    float* outs[] = {in.data()};
    const float* ins[] = {in.data()};
    core.process_part({ins, 1, outs, 1}, 0, static_cast<std::uint32_t>(in.size()));
    ASSERT_EQ(core.events().size(), 1u);
    EXPECT_EQ(core.events()[0].kind, lib::MidiEventKind::NoteOn);
    EXPECT_EQ(core.events()[0].note, 69);
    core.events().clear();

    const std::string doc = core.save_state().value();
    // The document is the core's own current state, so no value changes, yet the sounding note
    // must still end. Its note-off is placed at sample 0 of the next part.
    ASSERT_TRUE(core.load_state(doc));
    std::vector<float> silence(16, 0.0f);
    float* souts[] = {silence.data()};
    core.process_part({nullptr, 0, souts, 1}, 0, 16);
    ASSERT_EQ(core.events().size(), 1u);
    EXPECT_EQ(core.events()[0].kind, lib::MidiEventKind::NoteOff);
    EXPECT_EQ(core.events()[0].timing, 0u);
}

// A load without a set-up succeeds and restores the values but does not activate the core.
// Normalized 0 on the gate is -70 in plain units. An empty JSON object is refused.
TEST_F(Core, StateLoadBeforeSetupOnlyRestoresValues) {
    PluginCore other(16);
    other.params()[ParamIndex::Gate].set_normalized(0.0f);
    ASSERT_TRUE(core.load_state(other.save_state().value()));
    EXPECT_EQ(core.params()[ParamIndex::Gate].value_f(), -70.0f);
    EXPECT_FALSE(core.is_active());
    EXPECT_FALSE(core.load_state("{}"));
}

TEST_F(Core, SetupTravelsWhole) {
    // The fractional rate would expose any rounding, and all three values differ from those the
    // fixture uses.
    core.set_setup({44100.5f, 4096, ProcessMode::Offline});
    const ProcessSetup s = core.setup().value();
    EXPECT_EQ(s.sample_rate, 44100.5f);
    EXPECT_EQ(s.max_block, 4096u);
    EXPECT_EQ(s.mode, ProcessMode::Offline);
}

// The tail covers the hop holding the last voiced sample and the release window in hops at the
// set-up's rate (the decimated rate above 50 kHz); a longer status tail (keep-alive) wins.
TEST_F(Core, TailCoversTheReleaseAtTheSetupRate) {
    EXPECT_EQ(core.tail_samples(), 0u); // no set-up, no rate to count in

    struct Case {
        float rate;
        float release_ms;
        lib::ProcessResult status;
        std::uint32_t tail;
    };
    // The tail is the release rounded to whole hops, plus one hop. At 44.1 kHz a hop lasts 512 /
    // 44100 = 11.61 ms, so 53 ms is 4.56 hops, rounded to 5, and the tail is 6 x 512 = 3072
    // samples. A status tail of 300 is shorter and changes nothing, while 100000 replaces it.
    // Keep-alive gives the largest 32-bit value.
    const Case cases[] = {
        {44100.0f, 53.0f, {}, 6 * 512},   // 5 release hops
        {44100.0f, 210.0f, {}, 19 * 512}, // 18
        // Above 50 kHz a hop is 512 samples of the decimated rate: 2^k host samples each.
        {96000.0f, 210.0f, {}, 21 * 1024},     // 20 hops of 10.67 ms, as at 48 kHz
        {192000.0f, 53.0f, {}, 6 * 2048},      // 5
        {1234567.8f, 53.0f, {}, 5 * 512 * 32}, // 4 hops of 13.27 ms at 38580 Hz
        {48000.0f, 20.0f, {}, 3 * 512},        // the floor of 2
        {50000.0f, 210.0f, {}, 21 * 512},      // 21 capped at 20
        {48000.0f, 53.0f, {lib::ProcessStatus::Tail, 300}, 6 * 512},
        {48000.0f, 53.0f, {lib::ProcessStatus::Tail, 100000}, 100000},
        {48000.0f, 53.0f, {lib::ProcessStatus::KeepAlive, 0}, 0xFFFFFFFFu},
        {48000.0f, 53.0f, {lib::ProcessStatus::Error, 5}, 6 * 512},
    };
    for (const Case& c : cases) {
        core.set_setup({c.rate, 512, ProcessMode::Realtime});
        core.params()[ParamIndex::Rel].set_plain(c.release_ms);
        // Set for every row, so a long tail from one case cannot carry over into the next.
        core.set_last_status(c.status);
        EXPECT_EQ(core.tail_samples(), c.tail) << c.rate << " Hz, " << c.release_ms << " ms";
    }
}

TEST(FlushDenormals, IsOnInsideAndRestoredAfter) {
    // Both halves: a denormal operand reads as zero, and a product of normal numbers too small
    // for a normal result comes out as zero.
    volatile float tiny = 1e-39f; // a denormal
    // Volatile keeps the compiler from working out the products in advance, where the processor's
    // floating-point mode would have no effect. 1e-20 is a normal number, but its square, 1e-40,
    // lies below the smallest normal float of about 1.18e-38.
    volatile float small = 1e-20f;
    float from_denormal = 0.0f, to_denormal = 0.0f;
    {
        // The results are stored inside the scope but compared after it. While denormals read as
        // zero, a denormal would also compare equal to 0, and the checks could not fail.
        ScopedFlushDenormals ftz;
        from_denormal = tiny * 0.5f;
        to_denormal = small * small;
    }
#if defined(__x86_64__)
    EXPECT_EQ(from_denormal, 0.0f) << "denormals-are-zero";
    EXPECT_EQ(to_denormal, 0.0f) << "flush-to-zero";
#endif
    // The same products computed after the scope must be denormals again, about 5e-40 and 1e-40,
    // which shows that the caller's mode is back.
    EXPECT_NE(tiny * 0.5f, 0.0f);
    EXPECT_NE(small * small, 0.0f);
}

} // namespace
} // namespace hummerlin::host
