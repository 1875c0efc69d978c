#pragma once
// The processor's own exclusive lock, held around initialize, reset and process. A spin lock:
// the audio thread never sleeps in the kernel waiting for it, and the main thread can try it
// without blocking (a reset while a block runs is skipped rather than waited for).

#include <atomic>
#include <thread>

namespace hummerlin::host {

class ProcessorLock {
public:
    bool try_lock() noexcept { return !flag_.test_and_set(std::memory_order_acquire); }
    void lock() noexcept {
        for (unsigned spins = 0; !try_lock(); ++spins) {
            while (flag_.test(std::memory_order_relaxed)) {
                if (++spins > 64) {
                    std::this_thread::yield();
                }
            }
        }
    }
    void unlock() noexcept { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

} // namespace hummerlin::host
