/*
 * Collects one level, pitch and confidence per hop through the processor's observer callback, then
 * hands them over with the settings needed to read them. The constructor attaches the observer;
 * finish() or else the destructor detaches it, so the processor must outlive a capture that was
 * not finished.
 */
#include "transcription/trace_capture.hpp"

#include "dsp/note_tracker.hpp"

namespace hummerlin::transcription {

TraceCapture::TraceCapture(lib::Processor& processor, std::size_t expected_hops)
    : processor_(processor) {
    trace_.frame_size = 0; // taken from the tracker of the first hop
    trace_.hops.reserve(expected_hops);
    processor_.set_hop_observer(&TraceCapture::observe, this);
}

TraceCapture::~TraceCapture() {
    // After finish() the observer slot may belong to someone else, so it is left alone.
    if (watching_) {
        processor_.set_hop_observer(nullptr, nullptr);
    }
}

void TraceCapture::observe(void* context, const lib::HopObservation& hop) {
    auto* self = static_cast<TraceCapture*>(context);
    self->trace_.hops.push_back({hop.level_db, hop.pitch, hop.confidence});
    if (self->trace_.frame_size == 0) {
        // In host samples: a tracker frame of 1024 with one decimation stage gives 2048.
        self->trace_.frame_size = self->processor_.tracker(hop.mode)->frame_size()
                                  << self->processor_.decimation_stages();
    }
}

TakeTrace TraceCapture::finish(double sample_rate, std::uint64_t total_frames) {
    processor_.set_hop_observer(nullptr, nullptr);
    watching_ = false;
    const lib::ParameterSet& p = *processor_.params();
    // The hops are moved out, so finish() serves one take.
    TakeTrace trace = std::move(trace_);
    trace.sample_rate = sample_rate;
    // In host samples: at rates above 50 kHz an analysed sample stands for 2^k of them.
    trace.hop_size = dsp::HOP_SIZE << processor_.decimation_stages();
    if (trace.frame_size == 0) {
        trace.frame_size = trace.hop_size * 4; // no hop was analysed: nothing reads it
    }
    // Settings are read now, so a parameter changed mid-take counts with its last value.
    trace.gate_db = p[lib::ParamIndex::Gate].value_f();
    trace.hold_confidence = dsp::required_confidence(true, p[lib::ParamIndex::Conf].value_f());
    trace.pitch_shift = 12.0f * static_cast<float>(p[lib::ParamIndex::Octave].value_i());
    trace.total_frames = total_frames;
    return trace;
}

} // namespace hummerlin::transcription
