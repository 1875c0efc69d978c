// Real-time safety through both faces: minutes of simulated audio (a hummed melody, so notes
// and bends flow) with host automation, pitch bend on, octave, mode and method switches,
// pass-through toggles, changing block sizes and resets, and (CLAP) the host's notes for the note
// input passed through, bursts that overflow the thru queue among them. Every call a host may make
// on its audio thread is under the audio thread's counter: blocks of audio, 0-sample blocks and
// flushes carrying automation, resets, stopping and starting processing, and the tail query.
// The only lock allowed is the processor's own spin lock, which is no pthread call, so both
// counts must stay at zero.
//
// HUMMERLIN_REALTIME_SECONDS sets the simulated audio per face (default 180).

#include "abi_harness.hpp"
#include "audio_thread_guard.hpp"
#include "face_driver.hpp"
#include "hum_source.hpp"
#include "thru_traffic.hpp"

#include "host/param_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace hummerlin::abi_test {
namespace {

using lib::ParamIndex;
using realtime_test::audio_thread_counts;
using realtime_test::AudioThreadCounts;
using realtime_test::AudioThreadGuard;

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

void print_figures(const char* face, double seconds, std::uint64_t blocks,
                   std::uint64_t zero_blocks, std::uint64_t flushes, std::uint64_t notes,
                   std::uint64_t bends, std::uint64_t thru, const AudioThreadCounts& c) {
    std::printf("%s: %.0f s of audio in %llu blocks, %llu 0-sample blocks and %llu flushes, "
                "%llu note events, %llu bends, %llu passed through; on the audio thread: %llu "
                "allocations, %llu frees, %llu locks\n",
                face, seconds, static_cast<unsigned long long>(blocks),
                static_cast<unsigned long long>(zero_blocks),
                static_cast<unsigned long long>(flushes), static_cast<unsigned long long>(notes),
                static_cast<unsigned long long>(bends), static_cast<unsigned long long>(thru),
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

/// One face's run: the seeds of its hummed signal and of its automation schedule, and the
/// rate (above 50 kHz the input is decimated on the audio thread as well).
struct RealtimeRun {
    Face face;
    std::uint32_t signal_seed;
    std::uint32_t schedule_seed;
    double rate;
    friend void PrintTo(const RealtimeRun& r, std::ostream* os) {
        *os << r.face.name << " at " << r.rate << " Hz (signal seed " << r.signal_seed
            << ", schedule seed " << r.schedule_seed << ')';
    }
};

const std::array<RealtimeRun, 4> RUNS = {{{FACES[0], 21, 4, 48000.0},
                                          {FACES[1], 22, 6, 48000.0},
                                          {FACES[0], 23, 8, 192000.0},
                                          {FACES[1], 24, 10, 96000.0}}};

class RealtimeSafety : public ::testing::TestWithParam<RealtimeRun> {};

TEST_P(RealtimeSafety, ProcessAndReset) {
    const double seconds = simulated_seconds();
    const std::unique_ptr<FaceDriver> face = GetParam().face.make();
    const double rate = GetParam().rate;
    ASSERT_TRUE(face->activate(rate, MAX_BLOCK, 2));
    tests::AudioBuffers buffers(2, MAX_BLOCK);
    HumSource source(rate, GetParam().signal_seed);
    HumSource rng(1.0, GetParam().schedule_seed);
    ThruTraffic thru(GetParam().schedule_seed, 700);
    ThruLedger passed;
    std::uint64_t samples = 0, blocks = 0, notes = 0, bends = 0, fast_notes = 0;
    bool fast = false;
    const auto total = static_cast<std::uint64_t>(seconds * rate);

    std::uint64_t zero_blocks = 0, flushes = 0;
    const auto count_events = [&] {
        for (std::size_t i = 0; i < face->event_count(); ++i) {
            const HostEvent e = face->event(i);
            if (passed.take(e)) {
                continue;
            }
            notes += e.kind == HostEventKind::NoteOn || e.kind == HostEventKind::NoteOff;
            fast_notes += fast && e.kind == HostEventKind::NoteOn;
            bends += e.kind == HostEventKind::Bend;
        }
    };
    // A value for any parameter but bend, which stays on; "bass" among them, so a mode switch
    // arrives without audio too.
    const auto automate_any = [&] {
        const std::size_t slot = rng.next_random() % lib::PARAM_COUNT;
        const bool bend = slot == static_cast<std::size_t>(ParamIndex::Bend);
        const double value = bend ? 1.0 : static_cast<double>(rng.next_random() % 2);
        face->automate(static_cast<ParamIndex>(slot), value);
        if (slot == static_cast<std::size_t>(ParamIndex::Fast)) {
            fast = value > 0.5;
        }
    };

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
        thru.send(*face, n);
        {
            AudioThreadGuard guard;
            face->run(buffers, n);
            face->tail();
        }
        count_events();
        if (blocks % 7 == 3) {
            automate_any();
            {
                AudioThreadGuard guard;
                face->run(buffers, 0);
            }
            count_events();
            ++zero_blocks;
        }
        if (blocks % 11 == 5) {
            automate_any();
            {
                AudioThreadGuard guard;
                face->flush();
            }
            count_events();
            ++flushes;
        }
        if (blocks % 1000 == 999) {
            // A host's reset, and its restart of processing: on the audio thread here.
            AudioThreadGuard guard;
            face->reset();
            face->set_processing(false);
            face->set_processing(true);
        }
        samples += n;
        ++blocks;
    }
    const AudioThreadCounts d = audio_thread_counts() - before;
    print_figures(face->name(), seconds, blocks, zero_blocks, flushes, notes, bends,
                  passed.ons + passed.offs, d);
    std::printf("%s: %llu note-ons with Fast response on\n", face->name(),
                static_cast<unsigned long long>(fast_notes));
    EXPECT_EQ(d.allocations, 0u);
    EXPECT_EQ(d.frees, 0u);
    EXPECT_EQ(d.locks, 0u);
    EXPECT_GT(notes, 100u);
    EXPECT_GT(bends, 100u);
    if (thru.sent() > 0) { // a face with a note input
        EXPECT_GT(passed.ons, 1000u);
        EXPECT_EQ(passed.violations, 0u);
    }
    EXPECT_GT(fast_notes, 20u) << "the fast method ran too little to be watched";
    face->stop();
}

std::string run_name(const ::testing::TestParamInfo<RealtimeRun>& run) {
    const std::string name = run.param.face.name;
    return run.param.rate == 48000.0 ? name
                                     : name + std::to_string(static_cast<int>(run.param.rate));
}

INSTANTIATE_TEST_SUITE_P(Faces, RealtimeSafety, ::testing::ValuesIn(RUNS), run_name);

} // namespace
} // namespace hummerlin::abi_test
