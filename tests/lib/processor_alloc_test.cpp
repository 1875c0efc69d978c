// Proves that reset() and process() allocate nothing once the processor is initialised:
// global operator new is replaced by a counting one that is armed only around those calls.
#include "lib/processor.hpp"

#include "signal_helpers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_frees{0};
} // namespace

void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr && g_counting.load(std::memory_order_relaxed)) {
        g_frees.fetch_add(1, std::memory_order_relaxed);
    }
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    if (p != nullptr && g_counting.load(std::memory_order_relaxed)) {
        g_frees.fetch_add(1, std::memory_order_relaxed);
    }
    std::free(p);
}

namespace hummerlin::lib {
namespace {

// At 48 kHz, and above 50 kHz where the decimator runs too.
TEST(ProcessorAllocations, ResetAndProcessAllocateNothing) {
    for (const float rate : {48000.0f, 192000.0f}) {
        Processor p;
        (*p.params())[ParamIndex::Bend].set_normalized(1.0f);
        p.initialize(rate);
        auto signal = test::sine(static_cast<std::size_t>(rate), 440.0 * 1.01, rate);
        signal.resize(signal.size() * 2, 0.0f);
        EventQueue q(1024);

        g_allocations = 0;
        g_counting = true;
        p.reset();
        for (int pass = 0; pass < 3; ++pass) {
            for (std::size_t start = 0; start < signal.size(); start += 333) {
                const auto n =
                    static_cast<std::uint32_t>(std::min<std::size_t>(333, signal.size() - start));
                float* ch[] = {signal.data() + start};
                q.clear();
                p.process({ch, 1, n}, q);
            }
            (*p.params())[ParamIndex::Bass].set_normalized(pass % 2 ? 0.0f : 1.0f);
            p.reset();
        }
        g_counting = false;
        EXPECT_EQ(g_allocations.load(), 0) << rate;
    }
}

// What the host layer does under the processor's lock on a state load or a re-activation:
// swapping in trackers built beforehand neither allocates nor frees (the old ones go after).
TEST(ProcessorAllocations, SwappingInPrebuiltTrackersAllocatesAndFreesNothing) {
    Processor p;
    p.initialize(44100.0f);
    TrackerPair fresh = Processor::build_trackers(96000.0f);
    g_allocations = 0;
    g_frees = 0;
    g_counting = true;
    p.initialize(fresh);
    p.reset();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(g_frees.load(), 0);
    // The replaced 44.1 kHz trackers and decimator, released by the caller; 96 kHz is analysed
    // at 48 kHz, one halving down.
    ASSERT_TRUE(fresh.melody.has_value() && fresh.decimator.has_value());
    EXPECT_EQ(fresh.melody->ms_per_hop, 512000.0f / 44100.0f);
    EXPECT_EQ(fresh.decimator->stages(), 0u);
    EXPECT_EQ(p.tracker(dsp::TrackerMode::Melody)->ms_per_hop, 512000.0f / 48000.0f);
    EXPECT_EQ(p.decimation_stages(), 1u);
}

} // namespace
} // namespace hummerlin::lib
