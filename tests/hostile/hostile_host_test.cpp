// Hostile audio and hosts, through both faces: signals no microphone makes, block sizes that
// change every call, sample rates far outside the usual, layouts switched between
// activations, missing buffers and lists, and processing from a second thread. Nothing may
// crash or hang; with pass-through off every output sample is finite, and every event lies
// inside its block.

#include "abi_harness.hpp"
#include "face_driver.hpp"

#include "host/param_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace hummerlin::abi_test {
namespace {

constexpr std::uint32_t MAX_BLOCK = 8192;
constexpr std::array<std::uint32_t, 6> BLOCK_SIZES = {0, 1, 7, 511, 513, 8192};

struct Signal {
    const char* name;
    std::function<float(std::uint64_t)> sample;
};

const std::array<Signal, 9> SIGNALS = {{
    {"nan", [](std::uint64_t) { return std::numeric_limits<float>::quiet_NaN(); }},
    {"+inf", [](std::uint64_t) { return std::numeric_limits<float>::infinity(); }},
    {"alternating inf",
     [](std::uint64_t i) {
         return (i & 1) ? std::numeric_limits<float>::infinity()
                        : -std::numeric_limits<float>::infinity();
     }},
    {"denormal", [](std::uint64_t i) { return (i & 1) ? 1e-40f : -1e-42f; }},
    {"1e30", [](std::uint64_t i) { return (i / 37) & 1 ? 1e30f : -1e30f; }},
    {"dc", [](std::uint64_t) { return 1.0f; }},
    {"full-scale square 220 Hz", [](std::uint64_t i) { return (i / 109) & 1 ? 1.0f : -1.0f; }},
    {"nan bursts in a tone",
     [](std::uint64_t i) {
         return i % 4000 < 3 ? std::numeric_limits<float>::quiet_NaN()
                             : 0.5f * static_cast<float>(std::sin(0.0314 * static_cast<double>(i)));
     }},
    {"float max",
     [](std::uint64_t i) { return (i & 2) ? std::numeric_limits<float>::max() : 0.0f; }},
}};

void fill(tests::AudioBuffers& b, const Signal& s, std::uint64_t& t, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i, ++t) {
        const float v = s.sample(t);
        for (std::uint32_t ch = 0; ch < b.channels(); ++ch) {
            b.in(ch)[i] = v;
        }
    }
}

// Samples rates of the hostile runs: 12 from 1234.5678 Hz to 1234567.8 Hz, and the usual span.
std::vector<double> hostile_rates() {
    std::vector<double> rates = {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};
    for (int k = 0; k < 12; ++k) {
        rates.push_back(1234.5678 * std::pow(1000.0, k / 11.0)); // ends at 1234567.8
    }
    return rates;
}

// Every event the host received in the last block lies inside it.
bool events_inside_block(const FaceDriver& face, std::uint32_t n) {
    for (std::size_t i = 0; i < face.event_count(); ++i) {
        if (face.event(i).time >= std::max(n, 1u)) {
            return false;
        }
    }
    return true;
}

std::string face_test_name(const ::testing::TestParamInfo<Face>& info) {
    return info.param.name;
}

class HostileAudio : public ::testing::TestWithParam<Face> {};

TEST_P(HostileAudio, OutputsStayFiniteAndEventsInsideBlocks) {
    for (const Signal& s : SIGNALS) {
        for (const std::uint32_t channels : {1u, 2u}) {
            const std::unique_ptr<FaceDriver> face = GetParam().make();
            ASSERT_TRUE(face->choose_layout(channels));
            ASSERT_TRUE(face->activate(48000.0, MAX_BLOCK, channels));
            tests::AudioBuffers buffers(channels, MAX_BLOCK);
            std::uint64_t t = 0;
            for (int call = 0; call < 60; ++call) {
                const std::uint32_t n = BLOCK_SIZES[static_cast<std::size_t>(call) % 6];
                fill(buffers, s, t, n);
                EXPECT_FALSE(face->run(buffers, n, false, InputLists::Missing).error);
                ASSERT_TRUE(buffers.outputs_finite(n)) << s.name << ", block of " << n;
                ASSERT_TRUE(events_inside_block(*face, n)) << s.name << ", block of " << n;
            }
            face->stop();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, HostileAudio, ::testing::ValuesIn(FACES), face_test_name);

// Sample rates from 1234.5678 Hz to 1234567.8 Hz, mono and stereo switched between
// activations, and a block size that changes every call.
class HostileLayouts : public ::testing::TestWithParam<Face> {};

TEST_P(HostileLayouts, SampleRatesLayoutsAndBlockSizes) {
    const std::unique_ptr<FaceDriver> face = GetParam().make();
    tests::AudioBuffers buffers(2, MAX_BLOCK);
    std::uint64_t t = 0;
    std::uint32_t call = 0;
    for (const double rate : hostile_rates()) {
        const std::uint32_t channels = 1 + call % 2;
        ASSERT_TRUE(face->choose_layout(channels));
        buffers.set_channels(channels);
        ASSERT_TRUE(face->activate(rate, MAX_BLOCK, channels)) << rate;
        for (int k = 0; k < 40; ++k, ++call) {
            const std::uint32_t n = (call * 2654435761u) % (MAX_BLOCK + 1);
            fill(buffers, SIGNALS[6], t, n);
            ASSERT_FALSE(face->run(buffers, n, false, InputLists::Missing).error) << rate;
            ASSERT_TRUE(buffers.outputs_finite(n)) << rate;
            ASSERT_TRUE(events_inside_block(*face, n)) << rate;
        }
        ASSERT_TRUE(face->stop()) << rate;
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, HostileLayouts, ::testing::ValuesIn(FACES), face_test_name);

// Rates no converter makes are taken or refused, never a crash, with blocks beyond the 512
// frames announced; the instance still works at a usual rate afterwards.
class HostileRates : public ::testing::TestWithParam<Face> {};

TEST_P(HostileRates, RatesNoConverterMakes) {
    const std::unique_ptr<FaceDriver> face = GetParam().make();
    ASSERT_TRUE(face->choose_layout(2));
    tests::AudioBuffers buffers(2, MAX_BLOCK);
    for (const double rate : {1.0, 1e7, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), 1e300}) {
        SCOPED_TRACE(rate);
        if (face->activate_only(rate, 512, 2)) {
            for (const std::uint32_t n : BLOCK_SIZES) {
                ASSERT_FALSE(face->run(buffers, n).error) << "block of " << n;
                ASSERT_TRUE(buffers.outputs_finite(n)) << "block of " << n;
            }
            face->deactivate();
        }
    }
    ASSERT_TRUE(face->activate(48000.0, MAX_BLOCK, 2));
    std::uint64_t t = 0;
    for (const std::uint32_t n : BLOCK_SIZES) {
        fill(buffers, SIGNALS[6], t, n);
        ASSERT_FALSE(face->run(buffers, n).error) << "block of " << n;
        ASSERT_TRUE(buffers.outputs_finite(n)) << "block of " << n;
    }
    ASSERT_TRUE(face->stop());
}

INSTANTIATE_TEST_SUITE_P(Faces, HostileRates, ::testing::ValuesIn(FACES), face_test_name);

TEST(HostileHost, ClapMissingBuffersAndLists) {
    clap::test::Instance plugin(linked_clap_factory());
    const clap::clap_plugin* p = plugin.p;
    ASSERT_TRUE(p->activate(p, 48000.0, 1, MAX_BLOCK));
    tests::AudioBuffers buffers(2, MAX_BLOCK);
    std::array<float*, 2> half = {buffers.out(0), nullptr};
    for (const std::uint32_t n : {0u, 1u, 512u}) {
        clap::clap_audio_buffer in_bus{buffers.in_ptrs(), nullptr, 2, 0, 0};
        clap::clap_audio_buffer out_null{nullptr, nullptr, 2, 0, 0};
        clap::clap_audio_buffer out_half{half.data(), nullptr, 2, 0, 0};
        clap::clap_audio_buffer out_zero{buffers.out_ptrs(), nullptr, 0, 0, 0};
        for (clap::clap_audio_buffer* out_bus : {&out_null, &out_half, &out_zero}) {
            for (const std::uint32_t ports : {0u, 1u}) {
                clap::clap_process proc{};
                proc.frames_count = n;
                proc.audio_inputs = ports ? &in_bus : nullptr;
                proc.audio_outputs = ports ? out_bus : nullptr;
                proc.audio_inputs_count = ports;
                proc.audio_outputs_count = ports;
                p->process(p, &proc); // no lists, no transport
            }
        }
    }
    EXPECT_EQ(p->process(p, nullptr), clap::CLAP_PROCESS_ERROR);
    p->deactivate(p);
}

TEST(HostileHost, Vst3NullPointersOnEveryCall) {
    Vst3Plugin plugin;
    ASSERT_TRUE(plugin.activate(44100.0, MAX_BLOCK, 2));
    plugin.processor->setProcessing(true);
    tests::AudioBuffers buffers(2, MAX_BLOCK);
    tests::EventList out;
    Vst::ProcessContext context{};
    for (const std::int32_t n : {0, 1, 7, 511, 513, 8192}) {
        for (int mask = 0; mask < 32; ++mask) {
            Vst::AudioBusBuffers in_bus;
            in_bus.numChannels = 2;
            in_bus.channelBuffers32 = (mask & 16) ? nullptr : buffers.in_ptrs();
            Vst::AudioBusBuffers out_bus;
            out_bus.numChannels = (mask & 16) ? 0 : 2;
            out_bus.channelBuffers32 = (mask & 16) ? nullptr : buffers.out_ptrs();
            Vst::ProcessData d;
            d.symbolicSampleSize = Vst::kSample32;
            d.numSamples = n;
            d.numInputs = 1;
            d.numOutputs = 1;
            d.inputs = &in_bus;
            d.outputs = &out_bus;
            out.clear();
            d.outputEvents = (mask & 1) ? nullptr : &out;
            d.inputEvents = nullptr;
            d.processContext = (mask & 2) ? nullptr : &context;
            d.outputParameterChanges = nullptr;
            d.inputParameterChanges = nullptr;
            if (mask & 4) { // 0-sample call with null buffers
                d.numSamples = 0;
                d.inputs = d.outputs = nullptr;
                d.numInputs = d.numOutputs = 0;
            }
            const tresult r = plugin.processor->process(d);
            ASSERT_TRUE(r == kResultOk || r == kResultFalse) << n << " " << mask;
            for (const Vst::Event& e : out.events) {
                const auto offset = e.sampleOffset;
                ASSERT_TRUE(offset >= 0 && offset < std::max(d.numSamples, 1));
            }
        }
    }
    plugin.processor->setProcessing(false);
}

TEST(HostileHost, TenThousandCallsFromASecondThread) {
    clap::test::Instance clap_face(linked_clap_factory());
    Vst3Plugin vst3_face;
    const clap::clap_plugin* p = clap_face.p;
    ASSERT_TRUE(p->activate(p, 48000.0, 1, MAX_BLOCK));
    ASSERT_TRUE(vst3_face.activate(48000.0, MAX_BLOCK, 2));
    int failures = 0;
    std::thread audio([&] {
        tests::AudioBuffers buffers(2, MAX_BLOCK);
        clap::test::OutputList clap_out;
        tests::EventList vst3_out;
        p->start_processing(p);
        vst3_face.processor->setProcessing(true);
        std::uint64_t t = 0;
        for (std::uint32_t call = 0; call < 10000; ++call) {
            const std::uint32_t n = (call * 2654435761u) % 1025;
            fill(buffers, SIGNALS[7], t, n);
            clap_out.clear();
            vst3_out.clear();
            failures +=
                clap_face.process(buffers, n, nullptr, &clap_out) == clap::CLAP_PROCESS_ERROR;
            failures += !buffers.outputs_finite(n);
            failures += vst3_face.process(buffers, static_cast<std::int32_t>(n), nullptr,
                                          &vst3_out) != kResultOk;
            failures += !buffers.outputs_finite(n);
        }
        p->stop_processing(p);
        vst3_face.processor->setProcessing(false);
    });
    audio.join();
    EXPECT_EQ(failures, 0);
    p->deactivate(p);
}

} // namespace
} // namespace hummerlin::abi_test
