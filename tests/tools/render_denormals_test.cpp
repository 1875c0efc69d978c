// The renderer runs the engine in the plug-in's floating-point mode: a voice with subnormal
// samples and hiss gives the renderer, hop by hop, the pitches the plug-in's faces measure.

#include "lib/flush_denormals.hpp"
#include "lib/processor.hpp"
#include "render_support.hpp"
#include "tools/render/audio_file_reader.hpp"
#include "tools/render/refined_render.hpp"
#include "transcription/trace_capture.hpp"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace hummerlin::tools::testing {
namespace {

constexpr int RATE = 48000;
constexpr std::uint32_t BLOCK = 512;

// Three seconds of a 220 Hz voice so quiet that its samples near each zero crossing are
// subnormal, under hiss below the smallest normal float: what a take's fade or a denormal
// source leaves for the engine to analyse.
std::vector<float> voice_with_subnormal_hiss() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> hiss(-1.0f, 1.0f);
    const double smallest = std::numeric_limits<float>::min();
    std::vector<float> audio;
    for (int i = 0; i < 3 * RATE; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double voice =
            std::sin(2.0 * M_PI * 220.0 * t) + 0.3 * std::sin(2.0 * M_PI * 440.0 * t);
        audio.push_back(static_cast<float>(smallest * (8.0 * voice + 0.25 * hiss(rng))));
    }
    return audio;
}

// The trace of `audio` as a plug-in face runs it: blocks of BLOCK, the flush on or off.
std::vector<transcription::TraceHop> face_trace(std::vector<float> audio, bool flush) {
    lib::Processor processor;
    transcription::TraceCapture capture(processor, 0);
    processor.initialize(static_cast<float>(RATE));
    processor.reset();
    lib::EventQueue queue(lib::max_events(BLOCK));
    for (std::size_t at = 0; at + BLOCK <= audio.size(); at += BLOCK) {
        float* ch[] = {audio.data() + at};
        queue.clear();
        if (flush) {
            const lib::ScopedFlushDenormals ftz;
            processor.process({ch, 1, BLOCK}, queue);
        } else {
            processor.process({ch, 1, BLOCK}, queue);
        }
    }
    return capture.finish(RATE, audio.size()).hops;
}

std::vector<float> pitches(const std::vector<transcription::TraceHop>& hops) {
    std::vector<float> p;
    for (const auto& h : hops) {
        p.push_back(h.pitch);
    }
    return p;
}

TEST(RenderDenormals, SubnormalHissGivesTheRendererThePluginsPitches) {
    const std::vector<float> audio = voice_with_subnormal_hiss();
    TempDir dir;
    const std::string wav = dir.file("hiss.wav");
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT; // keeps the subnormal samples as they are
    SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(sf_writef_float(f, audio.data(), static_cast<sf_count_t>(audio.size())),
              static_cast<sf_count_t>(audio.size()));
    sf_close(f);

    std::string error;
    auto reader = AudioFileReader::open(wav, error);
    ASSERT_TRUE(reader) << error;
    lib::Processor processor;
    Rendering rendering;
    transcription::TakeTrace trace;
    ASSERT_TRUE(render_traced(*reader, processor, BLOCK, {}, rendering, trace, error)) << error;

    const auto plugin = pitches(face_trace(audio, true));
    EXPECT_EQ(pitches(trace.hops), plugin);
    // What the flush keeps away: the same audio without it measures other pitches in the hiss.
    EXPECT_NE(pitches(face_trace(audio, false)), plugin);
}

} // namespace
} // namespace hummerlin::tools::testing
