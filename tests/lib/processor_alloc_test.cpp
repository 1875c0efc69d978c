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
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace hummerlin::lib {
namespace {

TEST(ProcessorAllocations, ResetAndProcessAllocateNothing) {
    Processor p;
    (*p.params())[ParamIndex::Bend].set_normalized(1.0f);
    p.initialize(48000.0f);
    auto signal = test::sine(48000, 440.0 * 1.01, 48000.0);
    signal.resize(96000, 0.0f);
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
    EXPECT_EQ(g_allocations.load(), 0);
}

} // namespace
} // namespace hummerlin::lib
