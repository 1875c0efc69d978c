// PitchTracker::process_hop cost per mode and sample rate, fast path and reference:
// time per hop and the real-time factor (seconds of audio analysed per second of CPU).

#include "bench_signal.hpp"
#include "dsp/pitch_tracker.hpp"

#include <benchmark/benchmark.h>

namespace {

using hummerlin::dsp::HOP_SIZE;
using hummerlin::dsp::PitchTracker;
using hummerlin::dsp::TrackerMode;
using hummerlin::dsp::TrackerNotes;

void process_hop(benchmark::State& state, TrackerMode mode, PitchTracker::AnalysisPath path) {
    const float sr = static_cast<float>(state.range(0));
    const double base_hz = mode == TrackerMode::Melody ? 220.0 : 82.0;
    const std::vector<float> audio = hummerlin::bench::vibrato_voice(sr, base_hz, 4.0);
    const std::size_t hops = audio.size() / HOP_SIZE;
    PitchTracker tracker(mode, sr);
    tracker.set_analysis_path(path);
    TrackerNotes notes;
    std::size_t h = 0;
    for (auto _ : state) {
        notes.clear();
        tracker.process_hop(audio.data() + h * HOP_SIZE, notes);
        benchmark::DoNotOptimize(tracker.pitch);
        h = h + 1 == hops ? 0 : h + 1;
    }
    const double audio_seconds =
        static_cast<double>(state.iterations()) * static_cast<double>(HOP_SIZE) / sr;
    state.counters["rt_factor"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
}

// The warm-up keeps the first case from being timed on cold caches and a clock still ramping
// up, which made the first rate look slower than the others.
void rates(benchmark::internal::Benchmark* b) {
    b->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kNanosecond)->MinWarmUpTime(0.2);
}

BENCHMARK_CAPTURE(process_hop, melody_fast, TrackerMode::Melody, PitchTracker::AnalysisPath::Fast)
    ->Apply(rates);
BENCHMARK_CAPTURE(process_hop, melody_reference, TrackerMode::Melody,
                  PitchTracker::AnalysisPath::Reference)
    ->Apply(rates);
BENCHMARK_CAPTURE(process_hop, bass_fast, TrackerMode::Bass, PitchTracker::AnalysisPath::Fast)
    ->Apply(rates);
BENCHMARK_CAPTURE(process_hop, bass_reference, TrackerMode::Bass,
                  PitchTracker::AnalysisPath::Reference)
    ->Apply(rates);

} // namespace
