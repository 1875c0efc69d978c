// The JACK process callback of hummerlin-live under the audio-thread rules: the allocation and
// lock counter of the real-time tests runs around every period of a minute of sung audio
// (notes starting and ending, pitch bend on) and must count nothing. The dummy backend runs
// its periods about five times faster than real time, so the minute takes some twelve seconds.
#include "../realtime/audio_thread_guard.hpp"
#include "live_session.hpp"
#include "tools/live/live_engine.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace hummerlin::tests::live {
namespace {

using realtime_test::AudioThreadGuard;
using tools::live::LiveEngine;

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> frees{0};
std::atomic<std::uint64_t> locks{0};

int guarded_process(jack_nframes_t frames, void* arg) {
    {
        AudioThreadGuard guard;
        LiveEngine::process(frames, arg);
    }
    const auto counts = realtime_test::audio_thread_counts();
    allocations.store(counts.allocations, std::memory_order_relaxed);
    frees.store(counts.frees, std::memory_order_relaxed);
    locks.store(counts.locks, std::memory_order_relaxed);
    return 0;
}

TEST(LiveRealtime, AMinuteOfPeriodsAllocatesNothingAndTakesNoLock) {
    constexpr std::uint64_t MINUTE_OF_PERIODS = 60 * 48000 / 256;
    tools::testing::TempDir dir;
    JackTestServer server(1000); // 1 ms between 5.3 ms periods
    std::string why;
    ASSERT_TRUE(server.running(why)) << why;

    std::string error;
    auto engine = LiveEngine::open(error, &guarded_process);
    ASSERT_TRUE(engine) << error;
    (*engine->core().processor().params())[lib::ParamIndex::Bend].set_plain(1.0);
    Player player("hl-player");
    Recorder recorder("hl-recorder", player);
    ASSERT_TRUE(player.ok() && recorder.ok());
    const std::string clip = dir.file("phrase.wav");
    tools::testing::write_clip(clip, 48000, 1,
                               {{60, 0.1, 0.4}, {67, 0.7, 0.3}, {55, 1.2, 0.5}, {64, 1.9, 0.2}},
                               2.4);
    player.load(clip_samples(clip), true);

    ASSERT_TRUE(engine->start(error)) << error;
    ASSERT_EQ(engine->connect_input(player.port()).size(), 1u);
    ASSERT_EQ(engine->connect_midi(recorder.port()).size(), 1u);
    player.play_now();
    const std::uint64_t first = engine->cycle_count();
    ASSERT_TRUE(wait_for([&] { return engine->cycle_count() >= first + MINUTE_OF_PERIODS; },
                         240000));
    EXPECT_TRUE(engine->stop(std::chrono::milliseconds(2000)));

    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(frees.load(), 0u);
    EXPECT_EQ(locks.load(), 0u);
    std::size_t note_ons = 0;
    for (const auto& e : recorder.events()) {
        note_ons += is_note_on(e) ? 1 : 0;
    }
    EXPECT_GT(note_ons, 40u) << "the minute was sung, not silent";
}

} // namespace
} // namespace hummerlin::tests::live
