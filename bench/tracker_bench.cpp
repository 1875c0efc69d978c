// PitchTracker::process_hop cost per mode and sample rate, fast path and reference, and the
// "Fast response" tracker's beside it: time per hop and the real-time factor (seconds of
// audio analysed per second of CPU), on a sung tone and on loud noise (the slowest input for
// a lag search that stops at its answer).

#include "bench_signal.hpp"
#include "dsp/fast_tracker.hpp"
#include "dsp/pitch_tracker.hpp"

#include <benchmark/benchmark.h>

namespace {

using hummerlin::dsp::FastTracker;
using hummerlin::dsp::HOP_SIZE;
using hummerlin::dsp::PitchTracker;
using hummerlin::dsp::TrackerMode;
using hummerlin::dsp::TrackerNotes;

enum class Input { Voice, Noise };

std::vector<float> input(Input kind, TrackerMode mode, float sr) {
    if (kind == Input::Noise) {
        return hummerlin::bench::loud_noise(sr, 4.0);
    }
    return hummerlin::bench::vibrato_voice(sr, mode == TrackerMode::Melody ? 220.0 : 82.0, 4.0);
}

/// Hops of `hop` samples of `audio` through `tracker`, timed; the real-time factor counted.
template <class Tracker>
void run_hops(benchmark::State& state, Tracker& tracker, const std::vector<float>& audio,
              std::size_t hop, float sr) {
    const std::size_t hops = audio.size() / hop;
    TrackerNotes notes;
    std::size_t h = 0;
    for (auto _ : state) {
        notes.clear();
        tracker.process_hop(audio.data() + h * hop, notes);
        benchmark::DoNotOptimize(tracker.pitch);
        h = h + 1 == hops ? 0 : h + 1;
    }
    const double audio_seconds =
        static_cast<double>(state.iterations()) * static_cast<double>(hop) / sr;
    state.counters["rt_factor"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
}

void process_hop(benchmark::State& state, TrackerMode mode, PitchTracker::AnalysisPath path,
                 Input kind) {
    const float sr = static_cast<float>(state.range(0));
    PitchTracker tracker(mode, sr);
    tracker.set_analysis_path(path);
    run_hops(state, tracker, input(kind, mode, sr), HOP_SIZE, sr);
}

void fast_process_hop(benchmark::State& state, TrackerMode mode, Input kind) {
    const float sr = static_cast<float>(state.range(0));
    FastTracker tracker(mode, sr);
    run_hops(state, tracker, input(kind, mode, sr), tracker.hop_size(), sr);
}

// The warm-up keeps the first case from being timed on cold caches and a clock still ramping
// up, which made the first rate look slower than the others.
void rates(benchmark::internal::Benchmark* b) {
    b->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kNanosecond)->MinWarmUpTime(0.2);
}

BENCHMARK_CAPTURE(process_hop, melody_fast, TrackerMode::Melody, PitchTracker::AnalysisPath::Fast,
                  Input::Voice)
    ->Apply(rates);
BENCHMARK_CAPTURE(process_hop, melody_reference, TrackerMode::Melody,
                  PitchTracker::AnalysisPath::Reference, Input::Voice)
    ->Apply(rates);
BENCHMARK_CAPTURE(process_hop, bass_fast, TrackerMode::Bass, PitchTracker::AnalysisPath::Fast,
                  Input::Voice)
    ->Apply(rates);
BENCHMARK_CAPTURE(process_hop, bass_reference, TrackerMode::Bass,
                  PitchTracker::AnalysisPath::Reference, Input::Voice)
    ->Apply(rates);
BENCHMARK_CAPTURE(process_hop, melody_fast_noise, TrackerMode::Melody,
                  PitchTracker::AnalysisPath::Fast, Input::Noise)
    ->Apply(rates);
BENCHMARK_CAPTURE(process_hop, bass_fast_noise, TrackerMode::Bass, PitchTracker::AnalysisPath::Fast,
                  Input::Noise)
    ->Apply(rates);

// "Fast response": its own hops, so compare the real-time factors, not the times per hop.
BENCHMARK_CAPTURE(fast_process_hop, melody, TrackerMode::Melody, Input::Voice)->Apply(rates);
BENCHMARK_CAPTURE(fast_process_hop, bass, TrackerMode::Bass, Input::Voice)->Apply(rates);
BENCHMARK_CAPTURE(fast_process_hop, melody_noise, TrackerMode::Melody, Input::Noise)->Apply(rates);
BENCHMARK_CAPTURE(fast_process_hop, bass_noise, TrackerMode::Bass, Input::Noise)->Apply(rates);

} // namespace
