// The JACK process callback of hummerlin-live under the audio-thread rules: the allocation and
// lock counter of the real-time tests runs around every period of a minute of sung audio
// (notes starting and ending, pitch bend on), the closing period of a stop and the stopped
// periods after it, and must count nothing. The dummy backend keeps real time, so this takes a
// minute, but of an idle core: it runs beside the other tests.
#include "../realtime/audio_thread_guard.hpp"
#include "host/jack/live_engine.hpp"
#include "live_session.hpp"

#include <gtest/gtest.h>

#include <jack/midiport.h>

#include <atomic>

namespace hummerlin::tests::live {
namespace {

using host::jack::LiveEngine;
using realtime_test::AudioThreadGuard;

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> frees{0};
std::atomic<std::uint64_t> locks{0};
// What the callback wrote to its MIDI port, read back after each period outside the guard.
jack_port_t* midi_port = nullptr;
std::atomic<std::uint64_t> note_ons_written{0};

int guarded_process(jack_nframes_t frames, void* arg) {
    {
        AudioThreadGuard guard;
        LiveEngine::process(frames, arg);
    }
    const auto counts = realtime_test::audio_thread_counts();
    allocations.store(counts.allocations, std::memory_order_relaxed);
    frees.store(counts.frees, std::memory_order_relaxed);
    locks.store(counts.locks, std::memory_order_relaxed);
    void* midi = jack_port_get_buffer(midi_port, frames);
    for (std::uint32_t i = 0, n = jack_midi_get_event_count(midi); i < n; ++i) {
        jack_midi_event_t e{};
        if (jack_midi_event_get(&e, midi, i) == 0 && e.size == 3 && (e.buffer[0] & 0xF0) == 0x90) {
            note_ons_written.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return 0;
}

TEST(LiveRealtime, AMinuteOfPeriodsAllocatesNothingAndTakesNoLock) {
    constexpr std::uint64_t MINUTE_OF_PERIODS = 60 * 48000 / 256;
    tools::testing::TempDir dir;
    JackTestServer server;
    std::string why;
    ASSERT_TRUE(server.running(why)) << why;

    std::string error;
    auto engine = LiveEngine::open(error, &guarded_process);
    ASSERT_TRUE(engine) << error;
    midi_port =
        jack_port_by_name(engine->client(), engine->port_name(host::jack::MIDI_OUT_PORT).c_str());
    ASSERT_NE(midi_port, nullptr);
    (*engine->core().processor().params())[lib::ParamIndex::Bend].set_plain(1.0);
    Player player("hl-player");
    ASSERT_TRUE(player.ok());
    const std::string clip = dir.file("phrase.wav");
    tools::testing::write_clip(
        clip, 48000, 1, {{60, 0.1, 0.4}, {67, 0.7, 0.3}, {55, 1.2, 0.5}, {64, 1.9, 0.2}}, 2.4);
    player.load(clip_samples(clip), true);

    ASSERT_TRUE(engine->start(error)) << error;
    ASSERT_EQ(engine->connect_input(player.port()).size(), 1u);
    player.play_now();
    const std::uint64_t first = engine->cycle_count();
    ASSERT_TRUE(
        wait_for([&] { return engine->cycle_count() >= first + MINUTE_OF_PERIODS; }, 240000));
    EXPECT_TRUE(engine->stop(std::chrono::milliseconds(2000)));
    // A stopped client's periods still run the callback; their counts are stored once each
    // period is over.
    const std::uint64_t stopped = engine->cycle_count();
    ASSERT_TRUE(wait_for([&] { return engine->cycle_count() >= stopped + 3; }, 2000));

    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(frees.load(), 0u);
    EXPECT_EQ(locks.load(), 0u);
    // Four notes in each of the 25 loops of the phrase: the minute was sung, not silent.
    EXPECT_GE(note_ons_written.load(), 80u) << "xruns: " << engine->xrun_count();
}

} // namespace
} // namespace hummerlin::tests::live
