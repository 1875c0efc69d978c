/*
 * Turns the host's per-block data into the plugin's own terms. Parameter queues are matched to
 * parameters by id and their values written as normalised floats, while the process context
 * becomes a fresh Transport record. Both conversions are noexcept and keep no state between calls.
 */
#include "host/vst3/process_inputs.hpp"

#include "host/param_table.hpp"

namespace hummerlin::host::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

float to_normalized_f32(double value) noexcept {
    // Written as a negated comparison so that NaN, for which every ordering test is false, takes
    // this branch along with zero and negatives.
    if (!(value > 0.0)) {
        return 0.0f;
    }
    return value < 1.0 ? static_cast<float>(value) : 1.0f;
}

void apply_parameter_changes(IParameterChanges* changes, lib::ParameterSet& params) noexcept {
    if (changes == nullptr) {
        return;
    }
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr) {
            continue;
        }
        const auto index = find_param(queue->getParameterId());
        if (!index) {
            continue;
        }
        const int32 points = queue->getPointCount();
        for (int32 p = 0; p < points; ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) == kResultOk) {
                // The sample offset is fetched but not used: points of 0.2 and then 0.7 in one
                // queue leave the parameter at 0.7 for the whole block.
                params.at(*index).set_normalized(to_normalized_f32(value));
            }
        }
    }
}

Transport transport_from(const ProcessContext& c) noexcept {
    Transport t;
    const uint32 s = c.state;
    t.playing = (s & ProcessContext::kPlaying) != 0;
    t.recording = (s & ProcessContext::kRecording) != 0;
    t.position_samples = c.projectTimeSamples;
    // Guards the division. At 48000 Hz, sample 96000 gives 2.0 seconds; without a positive rate
    // the field keeps its default.
    if (c.sampleRate > 0.0) {
        t.position_seconds = static_cast<double>(c.projectTimeSamples) / c.sampleRate;
    }
    // An item whose flag is clear keeps the default from Transport, as the context value need not
    // be meaningful then.
    if (s & ProcessContext::kTempoValid) {
        t.tempo_bpm = c.tempo;
    }
    if (s & ProcessContext::kTimeSigValid) {
        t.time_sig_numerator = c.timeSigNumerator;
        t.time_sig_denominator = c.timeSigDenominator;
    }
    if (s & ProcessContext::kProjectTimeMusicValid) {
        t.position_quarters = c.projectTimeMusic;
    }
    if (s & ProcessContext::kBarPositionValid) {
        t.bar_start_quarters = c.barPositionMusic;
    }
    // Both flags are required: a cycle can be active without valid bounds, or have bounds while
    // switched off.
    if ((s & ProcessContext::kCycleActive) && (s & ProcessContext::kCycleValid)) {
        t.loop_start_quarters = c.cycleStartMusic;
        t.loop_end_quarters = c.cycleEndMusic;
    }
    return t;
}

} // namespace hummerlin::host::vst3
