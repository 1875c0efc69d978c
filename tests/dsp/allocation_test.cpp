// process_hop and reset must not allocate: global operator new/delete are replaced with
// counting versions for this executable only.

#include "dsp/fast_tracker.hpp"
#include "dsp/pitch_tracker.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

namespace {
// Counts calls of operator new only; the deletes below free without counting.
std::atomic<std::size_t> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would read as out of memory here, while operator new must
    // give a non-null pointer even for size 0.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array allocation is counted once, in the same
// counter.
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The sized forms are replaced too, so that whichever delete is called, memory from malloc goes
// back through free.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace hummerlin::dsp {
namespace {

TEST(PitchTrackerAllocation, ProcessHopAndResetAllocateNothing) {
    for (TrackerMode mode : {TrackerMode::Melody, TrackerMode::Bass}) {
        PitchTracker tracker(mode, 48000.0f);
        tracker.settle_hops = 12;
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
        test::Tone tone{48000.0, 220.0, 0.5};
        test::Hop hop{};
        TrackerNotes notes;

        // Read after the tracker and buffers are built, so what their construction allocates stays
        // out of the comparison.
        const std::size_t before = allocations.load();
        for (int h = 0; h < 400; ++h) {
            const int part = (h / 20) % 4; // tone, silence, noise, octave jump
            tone.frequency = part == 3 ? 440.0 : 220.0;
            for (float& s : hop) {
                // The tone advances even where its sample is dropped, so its phase runs on through
                // silence and noise.
                const float v = tone.next();
                s = part == 1 ? 0.0f : part == 2 ? noise(rng) : v;
            }
            notes.clear();
            tracker.process_hop(hop.data(), notes);
            // Resets after hops 96, 193, 290 and 387, which fall in the tone, silence, noise and
            // octave jump in turn.
            if (h % 97 == 96) {
                tracker.reset();
            }
            tracker.settle_hops = 2 + static_cast<std::size_t>(h % 14); // up to the limit of 15
        }
        EXPECT_EQ(allocations.load(), before);
    }
}

TEST(FastTrackerAllocation, ProcessHopAndResetAllocateNothing) {
    for (TrackerMode mode : {TrackerMode::Melody, TrackerMode::Bass}) {
        for (const float rate : {16000.0f, 44100.0f, 48000.0f}) {
            FastTracker tracker(mode, rate);
            std::mt19937 rng(1);
            std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
            test::Tone tone{rate, 110.0, 0.5};
            // The hop length comes from the tracker, so this buffer is sized at run time and must
            // be allocated before the count is read.
            std::vector<float> hop(tracker.hop_size());
            TrackerNotes notes;

            const std::size_t before = allocations.load();
            for (int h = 0; h < 2000; ++h) {
                const int part = (h / 60) % 4; // a low tone, silence, noise, a high tone
                tone.frequency = part == 3 ? 1500.0 : 70.0;
                for (float& s : hop) {
                    const float v = tone.next();
                    s = part == 1 ? 0.0f : part == 2 ? noise(rng) : v;
                }
                notes.clear();
                tracker.process_hop(hop.data(), notes);
                // Five resets, the first after hop 396, in noise (396 / 60 = 6, 6 % 4 = 2).
                if (h % 397 == 396) {
                    tracker.reset();
                }
                // Sweeps 2 to 41, changing between hops without a reset.
                tracker.settle_hops = 2 + static_cast<std::size_t>(h % 40);
            }
            EXPECT_EQ(allocations.load(), before);
        }
    }
}

} // namespace
} // namespace hummerlin::dsp
