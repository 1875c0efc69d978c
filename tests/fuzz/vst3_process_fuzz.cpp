// VST3 process calls with arbitrary parameter-change queues and buffers. The input is a
// script: a set-up byte (layout, sample rate), then blocks, each choosing the sample count
// (zero and negative included), the bus and channel shapes (missing buses, null channel
// arrays, null channels, fewer or more channels than the layout), the sample size, which of
// the optional lists are null, and queues of points with any id, offset and value (NaN and
// infinities included, some points refusing to be fetched). Properties: no crash, every event
// inside its block, finite input gives finite output, every parameter stays in 0..1.

#include "abi_harness.hpp"
#include "fuzz_check.hpp"
#include "fuzz_input.hpp"

#include "host/param_table.hpp"
#include "lib/param_values.hpp"

#include <array>
#include <cmath>
#include <memory>

using namespace hummerlin::abi_test;
using hummerlin::tests::AudioBuffers;
namespace host = hummerlin::host;
using namespace Steinberg;

namespace {

constexpr std::int32_t MAX_SAMPLES = 8192;
constexpr std::array<double, 6> RATES = {44100.0, 48000.0, 8000.0, 96000.0, 384000.0, 1234.5678};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hummerlin::fuzz::FuzzInput in(data, size);
    static AudioBuffers buffers(4, MAX_SAMPLES);
    static hummerlin::tests::ParamChanges changes;
    static hummerlin::tests::EventList out;

    // One active instance per set-up, kept across inputs (activation is the slow part); each
    // input starts it from the default values and the reset of setProcessing.
    const std::uint8_t setup = in.byte() % (2 * RATES.size());
    static std::array<std::unique_ptr<Vst3Plugin>, 2 * RATES.size()> instances;
    if (!instances[setup]) {
        instances[setup] = std::make_unique<Vst3Plugin>();
        FUZZ_CHECK(instances[setup]->activate(RATES[setup >> 1], MAX_SAMPLES, 1 + (setup & 1)));
    }
    Vst3Plugin& plugin = *instances[setup];
    for (std::size_t i = 0; i < host::HOST_PARAMS.size(); ++i) {
        const hummerlin::lib::ParamSpec& spec = hummerlin::lib::PARAM_SPECS[i];
        plugin.controller->setParamNormalized(host::HOST_PARAMS[i].id,
                                              hummerlin::lib::normalize(spec, spec.default_value));
    }
    plugin.processor->setProcessing(true);

    for (int block = 0; block < 32 && !in.empty(); ++block) {
        const std::uint8_t shape = in.byte();
        const std::uint8_t lists = in.byte();
        // Short blocks, so an input stays cheap (each hop of analysis is slow under the
        // sanitizers); one block in sixteen may be of any size up to 8192, so the large-block
        // paths stay covered.
        const std::uint16_t size_pick = in.take<std::uint16_t>();
        const bool long_block = (size_pick & 0xF000) == 0xF000;
        std::int32_t n =
            static_cast<std::int32_t>(size_pick % (long_block ? MAX_SAMPLES + 1 : 257));
        if ((shape & 0x0F) == 0x0F) {
            n = -static_cast<std::int32_t>(in.byte()); // a broken host
        }
        const float fill = (lists & 0x80) ? 0.25f : 0.0f;
        for (std::uint32_t ch = 0; ch < 4; ++ch) {
            for (std::int32_t i = 0; i < std::max(n, 0); ++i) {
                buffers.in(ch)[i] = ((i / 50) & 1) ? fill : -fill;
            }
        }
        // Buses: channel counts 0..4 (the arrays hold 4), null arrays and null channels.
        std::array<float*, 4> in_ptrs{};
        std::array<float*, 4> out_ptrs{};
        for (std::uint32_t ch = 0; ch < 4; ++ch) {
            in_ptrs[ch] = (shape & (0x10 << (ch % 2))) && ch == 1 ? nullptr : buffers.in(ch);
            out_ptrs[ch] = (shape & 0x40) && ch == 1 ? nullptr : buffers.out(ch);
        }
        if (lists & 0x40) {
            out_ptrs[0] = in_ptrs[0]; // in place
        }
        Vst::AudioBusBuffers in_bus;
        in_bus.numChannels = static_cast<int32>(in.below(5));
        in_bus.channelBuffers32 = (shape & 0x80) ? nullptr : in_ptrs.data();
        Vst::AudioBusBuffers out_bus;
        out_bus.numChannels = static_cast<int32>(in.below(5));
        out_bus.channelBuffers32 = (lists & 0x20) ? nullptr : out_ptrs.data();

        changes.clear();
        for (std::uint32_t q = in.byte() % 12; q > 0; --q) {
            const std::uint8_t pick = in.byte();
            const Vst::ParamID id = pick < 220
                                        ? host::HOST_PARAMS[pick % host::HOST_PARAMS.size()].id
                                        : in.take<std::uint32_t>();
            for (std::uint32_t k = in.byte() % 8 + 1; k > 0; --k) {
                const std::int32_t offset =
                    (pick & 1) ? in.take<std::int32_t>()
                               : static_cast<std::int32_t>(
                                     in.below(static_cast<std::uint32_t>(std::max(n, 1))));
                const double value = (pick & 2) ? in.take<double>() : in.byte() / 255.0;
                changes.add(id, offset, value);
            }
            if (pick & 4) {
                changes.queues[static_cast<std::size_t>(changes.count - 1)].failing_point = 0;
            }
            if (pick == 0xFE) {
                changes.null_queue[static_cast<std::size_t>(changes.count - 1)] = true;
            }
        }

        Vst::ProcessContext context{};
        context.state = in.take<std::uint32_t>();
        context.sampleRate = in.take<double>();
        context.tempo = in.take<double>();
        context.projectTimeSamples = in.take<std::int64_t>();
        context.timeSigNumerator = in.take<std::int32_t>();
        context.timeSigDenominator = in.take<std::int32_t>();

        Vst::ProcessData d;
        d.processMode = Vst::kRealtime;
        d.symbolicSampleSize = (lists & 0x10) && (shape & 0x20) ? Vst::kSample64 : Vst::kSample32;
        d.numSamples = n;
        d.numInputs = (lists & 1) ? 0 : 1;
        d.numOutputs = (lists & 2) ? 0 : 1;
        d.inputs = (lists & 1) ? nullptr : &in_bus;
        d.outputs = (lists & 2) ? nullptr : &out_bus;
        d.inputParameterChanges = (lists & 4) ? nullptr : &changes;
        d.outputParameterChanges = nullptr;
        d.inputEvents = nullptr;
        out.clear();
        d.outputEvents = (lists & 8) ? nullptr : &out;
        d.processContext = (shape & 0x08) ? &context : nullptr;

        const tresult r = plugin.processor->process(d);
        FUZZ_CHECK(r == kResultOk || r == kResultFalse);
        if (n > 0 && d.symbolicSampleSize == Vst::kSample32) {
            FUZZ_CHECK(buffers.outputs_finite(static_cast<std::uint32_t>(n)));
        }
        for (const Vst::Event& e : out.events) {
            FUZZ_CHECK(e.sampleOffset >= 0 && e.sampleOffset < std::max(n, 1));
        }
        for (const host::HostParam& hp : host::HOST_PARAMS) {
            const double v = plugin.controller->getParamNormalized(hp.id);
            FUZZ_CHECK(v >= 0.0 && v <= 1.0);
        }
    }
    plugin.processor->setProcessing(false);
    return 0;
}
