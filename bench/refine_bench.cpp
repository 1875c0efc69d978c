// What --refine costs next to the default pass: the same engine run over 30 s of a sung-like
// melody (in memory, so file reading is left out), once as the plug-in runs it and once
// keeping the per-hop trace and refining the notes with bend on. The goal is at most twice
// the default pass.

#include "bench_signal.hpp"
#include "lib/processor.hpp"
#include "transcription/note_list.hpp"
#include "transcription/trace_capture.hpp"
#include "transcription/transcript.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace hummerlin;

constexpr double RATE = 48000.0;
constexpr std::uint32_t BLOCK = 512;

// Notes of a third of a second with short rests, stepping through an octave.
std::vector<float> melody() {
    std::vector<float> audio;
    static constexpr double STEPS[] = {0, 2, 4, 5, 7, 9, 11, 12, 7, 4};
    while (audio.size() < static_cast<std::size_t>(30.0 * RATE)) {
        for (double step : STEPS) {
            const auto note = bench::vibrato_voice(RATE, 220.0 * std::pow(2.0, step / 12.0), 0.33);
            audio.insert(audio.end(), note.begin(), note.end());
            audio.resize(audio.size() + static_cast<std::size_t>(0.05 * RATE), 0.0f);
        }
    }
    return audio;
}

struct Take {
    std::vector<transcription::TimedEvent> events;
    std::uint64_t total_frames = 0;
};

Take run(lib::Processor& processor, const std::vector<float>& audio) {
    Take r;
    processor.initialize(static_cast<float>(RATE));
    processor.reset();
    std::vector<float> buffer(BLOCK);
    float* channels[1] = {buffer.data()};
    lib::EventQueue queue(16);
    for (std::size_t at = 0; at + BLOCK <= audio.size(); at += BLOCK) {
        std::copy_n(audio.data() + at, BLOCK, buffer.data());
        queue.clear();
        processor.process({channels, 1, BLOCK}, queue);
        for (const auto& e : queue) {
            r.events.push_back({at + e.timing, e});
        }
        r.total_frames = at + BLOCK;
    }
    return r;
}

void default_pass(benchmark::State& state) {
    const auto audio = melody();
    for (auto _ : state) {
        lib::Processor processor;
        (*processor.params())[lib::ParamIndex::Bend].set_normalized(1.0f);
        const auto r = run(processor, audio);
        benchmark::DoNotOptimize(transcription::collect_notes(r.events, r.total_frames).size());
    }
    state.counters["audio_s"] = static_cast<double>(audio.size()) / RATE;
}

void refine_pass(benchmark::State& state) {
    const auto audio = melody();
    for (auto _ : state) {
        lib::Processor processor;
        (*processor.params())[lib::ParamIndex::Bend].set_normalized(1.0f);
        transcription::TraceCapture capture(processor, audio.size() / BLOCK + 1);
        const auto r = run(processor, audio);
        const auto trace = capture.finish(RATE, r.total_frames);
        const auto refined = transcription::refine_take(
            trace, transcription::collect_notes(r.events, r.total_frames), true);
        benchmark::DoNotOptimize(transcription::events_of(refined).size());
    }
    state.counters["audio_s"] = static_cast<double>(audio.size()) / RATE;
}

BENCHMARK(default_pass)->Unit(benchmark::kMillisecond);
BENCHMARK(refine_pass)->Unit(benchmark::kMillisecond);

} // namespace
