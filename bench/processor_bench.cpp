// The processing callback. With small host blocks: every 16th block of 32 samples completes a
// hop and runs the tracker, so the worst single call is what a host's audio deadline sees;
// reports the mean per call (Time) and the slowest call (max_ns). And what one second of audio
// costs at each rate in 512-sample blocks: above 50 kHz the input is decimated to 44.1 or
// 48 kHz first, so the analysis does the same work per second as there and only the half-band
// stages are added; Time is per second of audio, realtime_x how many times faster than real
// time one core runs.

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

constexpr std::uint32_t SMALL_BLOCK = 32;
constexpr std::uint32_t USUAL_BLOCK = 512;

/// A processor reset and ready at the benchmark's rate, and a voice for it in the range.
struct Setup {
    float rate;
    Processor processor;
    std::vector<float> audio;

    Setup(const benchmark::State& state, bool bass, double seconds)
        : rate(static_cast<float>(state.range(0))) {
        (*processor.params())[ParamIndex::Bass].set_normalized(bass ? 1.0f : 0.0f);
        processor.initialize(rate);
        processor.reset();
        audio = hummerlin::bench::vibrato_voice(rate, bass ? 82.0 : 220.0, seconds);
    }
};

void process_block(benchmark::State& state, bool bass) {
    Setup s(state, bass, 4.0);
    const std::size_t blocks = s.audio.size() / SMALL_BLOCK;
    std::vector<float> buffer(SMALL_BLOCK);
    float* channels[1] = {buffer.data()};
    const AudioBlock block{channels, 1, SMALL_BLOCK};
    EventQueue queue(256);
    std::size_t b = 0;
    double max_ns = 0.0;
    for (auto _ : state) {
        std::copy_n(s.audio.data() + b * SMALL_BLOCK, SMALL_BLOCK, buffer.data());
        queue.clear();
        const auto start = std::chrono::steady_clock::now();
        s.processor.process(block, queue);
        const auto stop = std::chrono::steady_clock::now();
        max_ns = std::max(max_ns, std::chrono::duration<double, std::nano>(stop - start).count());
        b = b + 1 == blocks ? 0 : b + 1;
    }
    state.counters["max_ns"] = max_ns;
}

void second_of_audio(benchmark::State& state, bool bass) {
    Setup s(state, bass, 1.0);
    std::vector<float> buffer(USUAL_BLOCK);
    float* channels[1] = {buffer.data()};
    EventQueue queue(256);
    for (auto _ : state) {
        for (std::size_t start = 0; start < s.audio.size(); start += USUAL_BLOCK) {
            const auto n = static_cast<std::uint32_t>(
                std::min<std::size_t>(USUAL_BLOCK, s.audio.size() - start));
            std::copy_n(s.audio.data() + start, n, buffer.data());
            queue.clear();
            s.processor.process(AudioBlock{channels, 1, n}, queue);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["stages"] = static_cast<double>(s.processor.decimation_stages());
}

void rates(benchmark::internal::Benchmark* b) {
    b->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kNanosecond);
}

void rates_up_to_384k(benchmark::internal::Benchmark* b) {
    b->Arg(44100)->Arg(48000)->Arg(88200)->Arg(96000)->Arg(192000)->Arg(384000);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(process_block, melody, false)->Apply(rates);
BENCHMARK_CAPTURE(process_block, bass, true)->Apply(rates);
BENCHMARK_CAPTURE(second_of_audio, melody, false)->Apply(rates_up_to_384k);
BENCHMARK_CAPTURE(second_of_audio, bass, true)->Apply(rates_up_to_384k);

} // namespace
