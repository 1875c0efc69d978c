#pragma once
// Counts heap calls and mutex operations made by the calling thread while a guard is alive.
// The counting functions replace malloc/free/calloc/realloc/memalign/posix_memalign/
// aligned_alloc, operator new/delete and the pthread mutex, rwlock and condition calls for the
// whole program; they count only on a thread that holds an AudioThreadGuard, so the rest of
// the test (and the host objects it builds) may allocate freely.

#include <cstdint>

namespace hummerlin::realtime_test {

struct AudioThreadCounts {
    std::uint64_t allocations = 0; // malloc, calloc, realloc, memalign, new, ...
    std::uint64_t frees = 0;       // free, delete
    std::uint64_t locks = 0;       // mutex/rwlock lock and trylock, condition waits
};

class AudioThreadGuard {
public:
    AudioThreadGuard() noexcept;
    ~AudioThreadGuard();
    AudioThreadGuard(const AudioThreadGuard&) = delete;
    AudioThreadGuard& operator=(const AudioThreadGuard&) = delete;
};

/// What this thread did inside guards so far.
AudioThreadCounts audio_thread_counts() noexcept;

} // namespace hummerlin::realtime_test
