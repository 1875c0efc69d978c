#pragma once
// Keeps the engine's trace of every hop while a processor runs over a take, as the offline
// refinement needs it.

#include "lib/processor.hpp"
#include "transcription/take_trace.hpp"

#include <cstddef>
#include <cstdint>

namespace hummerlin::transcription {

class TraceCapture {
public:
    /// Watches `processor` from now on, with room for `expected_hops` hops.
    TraceCapture(lib::Processor& processor, std::size_t expected_hops);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    /// Stops watching, and hands over the hops seen with the settings the processor ran
    /// with, for a take of `total_frames` at `sample_rate`.
    TakeTrace finish(double sample_rate, std::uint64_t total_frames);

private:
    static void observe(void* context, const lib::HopObservation& hop);

    lib::Processor& processor_;
    TakeTrace trace_;
    bool watching_ = true;
};

} // namespace hummerlin::transcription
