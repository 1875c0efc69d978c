// The audio processor side of the instance: layouts, set-up, processing state and process().

#include "host/vst3/event_translation.hpp"
#include "host/vst3/instance.hpp"
#include "host/vst3/null_ref.hpp"
#include "host/vst3/process_inputs.hpp"

#include <bit>
#include <cmath>

namespace hummerlin::host::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double MAX_SAMPLE_RATE = 1.0e8;

/// Buses of one block, or nothing to process into.
HostBuffers buffers_of(const ProcessData& data) noexcept {
    HostBuffers b;
    if (data.inputs != nullptr && data.numInputs > 0 && data.inputs[0].numChannels > 0) {
        b.inputs = data.inputs[0].channelBuffers32;
        b.num_inputs = static_cast<std::uint32_t>(data.inputs[0].numChannels);
    }
    if (data.outputs != nullptr && data.numOutputs > 0 && data.outputs[0].numChannels > 0) {
        b.outputs = data.outputs[0].channelBuffers32;
        b.num_outputs = static_cast<std::uint32_t>(data.outputs[0].numChannels);
    }
    return b;
}

/// Output silence flags after a block: with pass-through off every channel is silent; with it
/// on, the layout's channels carry the input (silent where the input was) and the rest are
/// silenced.
uint64 output_silence(const ProcessData& data, bool thru, std::uint32_t layout_channels) noexcept {
    const auto channels = static_cast<std::uint32_t>(data.outputs[0].numChannels);
    const uint64 all = channels >= 64 ? ~uint64{0} : (uint64{1} << channels) - 1;
    if (!thru) {
        return all;
    }
    const uint64 covered = layout_channels >= 64 ? ~uint64{0} : (uint64{1} << layout_channels) - 1;
    const bool has_input = data.inputs != nullptr && data.numInputs > 0;
    const uint64 input_silent = has_input ? data.inputs[0].silenceFlags : all;
    return all & ((input_silent & covered) | ~covered);
}

ProcessMode mode_of(int32 vst_mode) noexcept {
    switch (vst_mode) {
    case kPrefetch:
        return ProcessMode::Buffered;
    case kOffline:
        return ProcessMode::Offline;
    default:
        return ProcessMode::Realtime;
    }
}

} // namespace

tresult PLUGIN_API Instance::setBusArrangements(SpeakerArrangement* inputs, int32 num_ins,
                                                SpeakerArrangement* outputs, int32 num_outs) {
    if (inputs == nullptr || outputs == nullptr || num_ins < 0 || num_outs < 0) {
        return kInvalidArgument;
    }
    if (num_ins != 1 || num_outs != 1) {
        return kResultFalse;
    }
    // Only the number of speakers matters, not which ones.
    const int in_speakers = std::popcount(inputs[0]);
    const int out_speakers = std::popcount(outputs[0]);
    if (in_speakers != out_speakers) {
        return kResultFalse;
    }
    for (std::uint32_t i = 0; i < AUDIO_LAYOUTS.size(); ++i) {
        if (static_cast<int>(AUDIO_LAYOUTS[i].channels) == in_speakers) {
            core_.layout().select(i);
            return kResultOk;
        }
    }
    return kResultFalse;
}

tresult PLUGIN_API Instance::getBusArrangement(BusDirection dir, int32 index,
                                               SpeakerArrangement& arr) {
    if (index != 0 || (dir != kInput && dir != kOutput) || is_null_ref(arr)) {
        return kInvalidArgument;
    }
    arr = core_.layout().get().vst3_speakers;
    return kResultOk;
}

tresult PLUGIN_API Instance::canProcessSampleSize(int32 symbolic_sample_size) {
    return symbolic_sample_size == kSample32 ? kResultOk : kResultFalse;
}

uint32 PLUGIN_API Instance::getLatencySamples() {
    return 0;
}

uint32 PLUGIN_API Instance::getTailSamples() {
    return core_.tail_samples();
}

uint32 PLUGIN_API Instance::getProcessContextRequirements() {
    using R = IProcessContextRequirements;
    return R::kNeedProjectTimeMusic | R::kNeedBarPositionMusic | R::kNeedCycleMusic |
           R::kNeedTempo | R::kNeedTimeSignature | R::kNeedTransportState;
}

tresult PLUGIN_API Instance::setupProcessing(Vst::ProcessSetup& setup) {
    if (is_null_ref(setup)) {
        return kInvalidArgument;
    }
    // A rate no converter could make sense of is refused rather than stored.
    const double rate = setup.sampleRate;
    if (!std::isfinite(rate) || rate <= 0.0 || rate > MAX_SAMPLE_RATE) {
        return kInvalidArgument;
    }
    host::ProcessSetup stored;
    stored.sample_rate = static_cast<float>(rate);
    stored.max_block =
        setup.maxSamplesPerBlock > 0 ? static_cast<std::uint32_t>(setup.maxSamplesPerBlock) : 0;
    stored.mode = mode_of(setup.processMode);
    core_.set_setup(stored);
    return kResultOk;
}

tresult PLUGIN_API Instance::setProcessing(TBool state) {
    core_.set_processing(state != 0);
    if (state != 0) {
        core_.try_reset(); // skipped, not waited for, while a block holds the processor
    }
    return kResultOk;
}

tresult PLUGIN_API Instance::process(ProcessData& data) {
    if (is_null_ref(data)) {
        return kInvalidArgument;
    }
    ScopedFlushDenormals ftz;

    // 1. Host parameter changes, every point in order, before any audio.
    apply_parameter_changes(data.inputParameterChanges, core_.params());

    // 2. Audio, unless this is a flush (no samples, or nowhere to write them).
    const int32 n = data.numSamples;
    const bool flush = n <= 0 || data.numOutputs <= 0 || data.outputs == nullptr;
    if (!flush) {
        if (data.symbolicSampleSize != kSample32 || !core_.is_active()) {
            return kResultFalse; // 64-bit buffers were refused; unactivated: nothing to run
        }
        if (data.processContext != nullptr) {
            core_.set_transport(transport_from(*data.processContext));
        }
        const lib::ProcessResult result =
            core_.process_part(buffers_of(data), 0, static_cast<std::uint32_t>(n));
        core_.set_last_status(result);
        if (result.status == lib::ProcessStatus::Error) {
            return kResultFalse;
        }
        if (data.outputs[0].numChannels > 0) {
            data.outputs[0].silenceFlags = output_silence(data, core_.processor().passed_audio(),
                                                          core_.layout().get().channels);
        }
    }

    // 3. Events to the host at their offsets; without a list they are dropped, so the queue
    // never grows from block to block.
    lib::EventQueue& events = core_.events();
    if (data.outputEvents != nullptr) {
        for (const lib::MidiOutEvent& e : events) {
            Event out = to_vst3_event(e, n);
            data.outputEvents->addEvent(out);
        }
    }
    events.clear();
    return kResultOk;
}

} // namespace hummerlin::host::vst3
