// What one second of audio costs the processor at each rate, in 512-sample host blocks: above
// 50 kHz the input is decimated to 44.1 or 48 kHz first, so the analysis does the same work
// per second as there and only the half-band stages are added. Time is per second of audio;
// realtime_x is how many times faster than real time one core runs.

#include "bench_signal.hpp"
#include "lib/processor.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using hummerlin::lib::AudioBlock;
using hummerlin::lib::EventQueue;
using hummerlin::lib::ParamIndex;
using hummerlin::lib::Processor;

constexpr std::uint32_t BLOCK = 512;

void second_of_audio(benchmark::State& state, bool bass) {
    const auto rate = static_cast<float>(state.range(0));
    Processor processor;
    (*processor.params())[ParamIndex::Bass].set_normalized(bass ? 1.0f : 0.0f);
    processor.initialize(rate);
    processor.reset();
    const std::vector<float> audio =
        hummerlin::bench::vibrato_voice(rate, bass ? 82.0 : 220.0, 1.0);
    std::vector<float> buffer(BLOCK);
    float* channels[1] = {buffer.data()};
    EventQueue queue(256);
    for (auto _ : state) {
        for (std::size_t start = 0; start < audio.size(); start += BLOCK) {
            const auto n =
                static_cast<std::uint32_t>(std::min<std::size_t>(BLOCK, audio.size() - start));
            std::copy_n(audio.data() + start, n, buffer.data());
            queue.clear();
            processor.process(AudioBlock{channels, 1, n}, queue);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["stages"] = static_cast<double>(processor.decimation_stages());
}

void rates(benchmark::internal::Benchmark* b) {
    b->Arg(44100)->Arg(48000)->Arg(88200)->Arg(96000)->Arg(192000)->Arg(384000);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(second_of_audio, melody, false)->Apply(rates);
BENCHMARK_CAPTURE(second_of_audio, bass, true)->Apply(rates);

} // namespace
