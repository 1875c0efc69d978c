// The processing callback with small host blocks: every 16th block of 32 samples completes a
// hop and runs the tracker, so the worst single call is what a host's audio deadline sees.
// Reports the mean per call (Time) and the slowest call (max_ns).

#include "bench_signal.hpp"
#include "lib/processor.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using hummerlin::lib::AudioBlock;
using hummerlin::lib::EventQueue;
using hummerlin::lib::ParamIndex;
using hummerlin::lib::Processor;

constexpr std::uint32_t BLOCK = 32;

void process_block(benchmark::State& state, bool bass) {
    const float sr = static_cast<float>(state.range(0));
    Processor processor;
    if (bass) {
        (*processor.params())[ParamIndex::Bass].set_normalized(1.0f);
    }
    processor.initialize(sr);
    processor.reset();
    const std::vector<float> audio = hummerlin::bench::vibrato_voice(sr, bass ? 82.0 : 220.0, 4.0);
    const std::size_t blocks = audio.size() / BLOCK;
    std::vector<float> buffer(BLOCK);
    float* channels[1] = {buffer.data()};
    const AudioBlock block{channels, 1, BLOCK};
    EventQueue queue(256);
    std::size_t b = 0;
    double max_ns = 0.0;
    for (auto _ : state) {
        std::copy_n(audio.data() + b * BLOCK, BLOCK, buffer.data());
        queue.clear();
        const auto start = std::chrono::steady_clock::now();
        processor.process(block, queue);
        const auto stop = std::chrono::steady_clock::now();
        max_ns = std::max(max_ns, std::chrono::duration<double, std::nano>(stop - start).count());
        b = b + 1 == blocks ? 0 : b + 1;
    }
    state.counters["max_ns"] = max_ns;
}

void rates(benchmark::internal::Benchmark* b) {
    b->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kNanosecond);
}

BENCHMARK_CAPTURE(process_block, melody, false)->Apply(rates);
BENCHMARK_CAPTURE(process_block, bass, true)->Apply(rates);

} // namespace
