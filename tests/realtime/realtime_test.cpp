// Real-time safety through both faces: minutes of simulated audio (a hummed melody, so notes
// and bends flow) with host automation, pitch bend on, octave, mode and method switches,
// pass-through toggles, changing block sizes and resets, every processing call and reset under the
// audio thread's counter. The only lock allowed is the processor's own spin lock, which is no
// pthread call, so both counts must stay at zero.
//
// HUMMERLIN_REALTIME_SECONDS sets the simulated audio per face (default 180).

#include "abi_harness.hpp"
#include "audio_thread_guard.hpp"
#include "face_driver.hpp"
#include "hum_source.hpp"

#include "host/param_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace hummerlin::abi_test {
namespace {

using lib::ParamIndex;
using realtime_test::audio_thread_counts;
using realtime_test::AudioThreadCounts;
using realtime_test::AudioThreadGuard;

constexpr double RATE = 48000.0;
constexpr std::array<std::uint32_t, 10> BLOCKS = {32,  64,  128,  256,  441,
                                                  512, 513, 1024, 2048, 4096};
constexpr std::uint32_t MAX_BLOCK = 4096;

double simulated_seconds() {
    if (const char* s = std::getenv("HUMMERLIN_REALTIME_SECONDS")) {
        const double v = std::atof(s);
        if (v > 0.0) {
            return v;
        }
    }
    return 180.0;
}

AudioThreadCounts operator-(const AudioThreadCounts& a, const AudioThreadCounts& b) {
    return {a.allocations - b.allocations, a.frees - b.frees, a.locks - b.locks};
}

/// A host's automation for one block: which parameter moves, and to what (normalised).
struct Automation {
    std::size_t slot;
    double value;
};

/// Every ~0.25 s a parameter moves; every ~2 s the mode flips, and every ~3 s the method
/// ("Fast response"), so all four trackers run; bend stays on.
bool automation_for(std::uint64_t block, HumSource& rng, Automation& out) {
    if (block % 20 == 0) {
        out = {static_cast<std::size_t>(ParamIndex::Bass), (block / 200) % 2 ? 1.0 : 0.0};
        return block % 200 == 0;
    }
    if (block % 20 == 10) {
        out = {static_cast<std::size_t>(ParamIndex::Fast), (block / 300) % 2 ? 1.0 : 0.0};
        return block % 300 == 10;
    }
    if (block % 5 != 0) {
        return false;
    }
    const std::size_t slot = rng.next_random() % lib::PARAM_COUNT;
    if (slot == static_cast<std::size_t>(ParamIndex::Bend)) {
        out = {slot, 1.0};
    } else if (slot == static_cast<std::size_t>(ParamIndex::Bass) ||
               slot == static_cast<std::size_t>(ParamIndex::Fast)) {
        return false;
    } else {
        out = {slot, (rng.next_random() % 1001) / 1000.0};
    }
    return true;
}

void print_figures(const char* face, double seconds, std::uint64_t blocks, std::uint64_t notes,
                   std::uint64_t bends, const AudioThreadCounts& c) {
    std::printf("%s: %.0f s of audio in %llu blocks, %llu note events, %llu bends; on the audio "
                "thread: %llu allocations, %llu frees, %llu locks\n",
                face, seconds, static_cast<unsigned long long>(blocks),
                static_cast<unsigned long long>(notes), static_cast<unsigned long long>(bends),
                static_cast<unsigned long long>(c.allocations),
                static_cast<unsigned long long>(c.frees), static_cast<unsigned long long>(c.locks));
}

TEST(AudioThreadCounter, SeesAllocationsAndLocks) {
    const AudioThreadCounts before = audio_thread_counts();
    {
        AudioThreadGuard guard;
        void* volatile p = std::malloc(24);
        std::free(p);
        auto* volatile q = new int(3);
        delete q;
        pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
        pthread_mutex_lock(&m);
        pthread_mutex_unlock(&m);
    }
    const AudioThreadCounts d = audio_thread_counts() - before;
    EXPECT_EQ(d.allocations, 2u);
    EXPECT_EQ(d.frees, 2u);
    EXPECT_EQ(d.locks, 1u);
}

/// One face's run: the seeds of its hummed signal and of its automation schedule.
struct RealtimeRun {
    Face face;
    std::uint32_t signal_seed;
    std::uint32_t schedule_seed;
};

const std::array<RealtimeRun, 2> RUNS = {{{FACES[0], 21, 4}, {FACES[1], 22, 6}}};

class RealtimeSafety : public ::testing::TestWithParam<RealtimeRun> {};

TEST_P(RealtimeSafety, ProcessAndReset) {
    const double seconds = simulated_seconds();
    const std::unique_ptr<FaceDriver> face = GetParam().face.make();
    ASSERT_TRUE(face->activate(RATE, MAX_BLOCK, 2));
    tests::AudioBuffers buffers(2, MAX_BLOCK);
    HumSource source(RATE, GetParam().signal_seed);
    HumSource rng(1.0, GetParam().schedule_seed);
    std::uint64_t samples = 0, blocks = 0, notes = 0, bends = 0, fast_notes = 0;
    bool fast = false;
    const auto total = static_cast<std::uint64_t>(seconds * RATE);

    const AudioThreadCounts before = audio_thread_counts();
    while (samples < total) {
        const std::uint32_t n = BLOCKS[rng.next_random() % BLOCKS.size()];
        source.fill(buffers.in_ptrs(), buffers.channels(), n);
        Automation a{};
        if (automation_for(blocks, rng, a)) {
            face->automate(static_cast<ParamIndex>(a.slot), a.value, n / 2);
            if (a.slot == static_cast<std::size_t>(ParamIndex::Fast)) {
                fast = a.value > 0.5;
            }
        }
        if (blocks == 0) { // pitch bend on from the start
            face->automate(ParamIndex::Bend, 1.0);
        }
        {
            AudioThreadGuard guard;
            face->run(buffers, n);
            if (blocks % 1000 == 999) {
                // A host's reset, or its restart of processing: on the audio thread here.
                face->reset();
            }
        }
        for (std::size_t i = 0; i < face->event_count(); ++i) {
            const HostEventKind kind = face->event(i).kind;
            notes += kind == HostEventKind::NoteOn || kind == HostEventKind::NoteOff;
            fast_notes += fast && kind == HostEventKind::NoteOn;
            bends += kind == HostEventKind::Bend;
        }
        samples += n;
        ++blocks;
    }
    const AudioThreadCounts d = audio_thread_counts() - before;
    print_figures(face->name(), seconds, blocks, notes, bends, d);
    std::printf("%s: %llu note-ons with Fast response on\n", face->name(),
                static_cast<unsigned long long>(fast_notes));
    EXPECT_EQ(d.allocations, 0u);
    EXPECT_EQ(d.frees, 0u);
    EXPECT_EQ(d.locks, 0u);
    EXPECT_GT(notes, 100u);
    EXPECT_GT(bends, 100u);
    EXPECT_GT(fast_notes, 20u) << "the fast method ran too little to be watched";
    face->stop();
}

std::string run_name(const ::testing::TestParamInfo<RealtimeRun>& run) {
    return run.param.face.name;
}

INSTANTIATE_TEST_SUITE_P(Faces, RealtimeSafety, ::testing::ValuesIn(RUNS), run_name);

} // namespace
} // namespace hummerlin::abi_test
