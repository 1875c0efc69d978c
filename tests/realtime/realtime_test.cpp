// Real-time safety through both faces: minutes of simulated audio (a hummed melody, so notes
// and bends flow) with host automation, pitch bend on, octave and mode switches, pass-through
// toggles, changing block sizes and resets, every processing call and reset under the audio
// thread's counter. The only lock allowed is the processor's own spin lock, which is no
// pthread call, so both counts must stay at zero.
//
// HUMMERLIN_REALTIME_SECONDS sets the simulated audio per face (default 180).

#include "abi_harness.hpp"
#include "audio_thread_guard.hpp"
#include "hum_source.hpp"

#include "host/param_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>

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

/// Every ~0.25 s a parameter moves; every ~2 s the mode flips; bend stays on.
bool automation_for(std::uint64_t block, HumSource& rng, Automation& out) {
    if (block % 20 == 0) {
        out = {static_cast<std::size_t>(ParamIndex::Bass), (block / 200) % 2 ? 1.0 : 0.0};
        return block % 200 == 0;
    }
    if (block % 5 != 0) {
        return false;
    }
    const std::size_t slot = rng.next_random() % lib::PARAM_COUNT;
    if (slot == static_cast<std::size_t>(ParamIndex::Bend)) {
        out = {slot, 1.0};
    } else if (slot == static_cast<std::size_t>(ParamIndex::Bass)) {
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

TEST(RealtimeSafety, ClapProcessAndReset) {
    const double seconds = simulated_seconds();
    ClapPlugin plugin;
    const clap::clap_plugin* p = plugin.plugin();
    ASSERT_TRUE(p->activate(p, RATE, 1, MAX_BLOCK));
    AudioBuffers buffers(2, MAX_BLOCK);
    ClapInputEvents in;
    ClapOutputEvents out;
    HumSource source(RATE, 21);
    HumSource rng(1.0, 4);
    std::uint64_t samples = 0, blocks = 0, notes = 0, bends = 0;
    const auto total = static_cast<std::uint64_t>(seconds * RATE);
    ASSERT_TRUE(p->start_processing(p));

    const AudioThreadCounts before = audio_thread_counts();
    while (samples < total) {
        const std::uint32_t n = BLOCKS[rng.next_random() % BLOCKS.size()];
        source.fill(buffers.in_ptrs(), buffers.channels(), n);
        in.clear();
        Automation a{};
        if (automation_for(blocks, rng, a)) {
            clap::clap_event_param_value e{};
            e.header = {sizeof e, n / 2, clap::CLAP_CORE_EVENT_SPACE_ID,
                        clap::CLAP_EVENT_PARAM_VALUE, 0};
            e.param_id = host::HOST_PARAMS[a.slot].id;
            e.value = a.value * host::HOST_PARAMS[a.slot].clap_max();
            in.add(e);
        }
        if (blocks == 0) { // pitch bend on from the start
            clap::clap_event_param_value e{};
            e.header = {sizeof e, 0, clap::CLAP_CORE_EVENT_SPACE_ID, clap::CLAP_EVENT_PARAM_VALUE,
                        0};
            e.param_id = host::host_param(ParamIndex::Bend).id;
            e.value = 1.0;
            in.add(e);
        }
        out.clear();
        {
            AudioThreadGuard guard;
            plugin.process(buffers, n, &in, &out);
            if (blocks % 1000 == 999) {
                p->reset(p);
            }
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            notes +=
                out[i].type == clap::CLAP_EVENT_NOTE_ON || out[i].type == clap::CLAP_EVENT_NOTE_OFF;
            bends += out[i].type == clap::CLAP_EVENT_MIDI;
        }
        samples += n;
        ++blocks;
    }
    const AudioThreadCounts d = audio_thread_counts() - before;
    print_figures("CLAP", seconds, blocks, notes, bends, d);
    EXPECT_EQ(d.allocations, 0u);
    EXPECT_EQ(d.frees, 0u);
    EXPECT_EQ(d.locks, 0u);
    EXPECT_GT(notes, 100u);
    EXPECT_GT(bends, 100u);
    p->stop_processing(p);
    p->deactivate(p);
}

TEST(RealtimeSafety, Vst3ProcessAndReset) {
    const double seconds = simulated_seconds();
    Vst3Plugin plugin;
    ASSERT_TRUE(plugin.activate(RATE, MAX_BLOCK, 2));
    AudioBuffers buffers(2, MAX_BLOCK);
    Vst3ParamChanges changes;
    Vst3EventList out;
    HumSource source(RATE, 22);
    HumSource rng(1.0, 6);
    std::uint64_t samples = 0, blocks = 0, notes = 0, bends = 0;
    const auto total = static_cast<std::uint64_t>(seconds * RATE);
    plugin.processor()->setProcessing(true);

    const AudioThreadCounts before = audio_thread_counts();
    while (samples < total) {
        const std::uint32_t n = BLOCKS[rng.next_random() % BLOCKS.size()];
        source.fill(buffers.in_ptrs(), buffers.channels(), n);
        changes.clear();
        Automation a{};
        if (automation_for(blocks, rng, a)) {
            changes.add(host::HOST_PARAMS[a.slot].id, static_cast<int32>(n / 2), a.value);
        }
        if (blocks == 0) {
            changes.add(host::host_param(ParamIndex::Bend).id, 0, 1.0);
        }
        out.clear();
        {
            AudioThreadGuard guard;
            plugin.process(buffers, static_cast<std::int32_t>(n), &changes, &out);
            if (blocks % 1000 == 999) {
                // A host restarting processing: the reset runs on the audio thread here.
                plugin.processor()->setProcessing(false);
                plugin.processor()->setProcessing(true);
            }
        }
        for (int32 i = 0; i < out.count; ++i) {
            const auto type = out.events[static_cast<std::size_t>(i)].type;
            notes += type == Vst::Event::kNoteOnEvent || type == Vst::Event::kNoteOffEvent;
            bends += type == Vst::Event::kLegacyMIDICCOutEvent;
        }
        samples += n;
        ++blocks;
    }
    const AudioThreadCounts d = audio_thread_counts() - before;
    print_figures("VST3", seconds, blocks, notes, bends, d);
    EXPECT_EQ(d.allocations, 0u);
    EXPECT_EQ(d.frees, 0u);
    EXPECT_EQ(d.locks, 0u);
    EXPECT_GT(notes, 100u);
    EXPECT_GT(bends, 100u);
    plugin.processor()->setProcessing(false);
}

} // namespace
} // namespace hummerlin::abi_test
