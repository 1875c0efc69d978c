/*
 * Replaces the program's heap functions and its pthread lock and wait calls with versions that
 * bump a per-thread counter and then pass the call on to glibc. Counting goes by a thread-local
 * flag, which a guard sets when it is built and clears when it ends, so a thread without one
 * passes straight through. Heap calls go on to glibc's __libc_ entry points, lock calls through a
 * table of pointers looked up at run time. The counts only grow, so a reader takes them before and
 * after and subtracts.
 */
#include "audio_thread_guard.hpp"

#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

extern "C" {
// glibc's allocator under its internal names. Calling these needs no dlsym lookup, which may
// itself allocate and so come back into the malloc being replaced.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace hummerlin::realtime_test {
namespace {

// Plain thread-locals of the executable: static TLS, reachable without allocating.
thread_local bool counting = false;
// Not set back to zero between guards: a second guard on the same thread adds to what the first
// left.
thread_local AudioThreadCounts counts;

inline void count_alloc() noexcept {
    if (counting) {
        ++counts.allocations;
    }
}
inline void count_free() noexcept {
    if (counting) {
        ++counts.frees;
    }
}
inline void count_lock() noexcept {
    if (counting) {
        ++counts.locks;
    }
}

// RTLD_NEXT searches the objects after this one and so skips the replacements below; finding one
// of those would make it call itself without end.
template <typename F> F next_symbol(const char* name) noexcept {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using MutexFn = int (*)(pthread_mutex_t*);
using TimedMutexFn = int (*)(pthread_mutex_t*, const struct timespec*);
using RwFn = int (*)(pthread_rwlock_t*);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedFn = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);

// Resolved on first use without a function-local static (whose guard might itself lock).
struct RealLocks {
    MutexFn mutex_lock;
    MutexFn mutex_trylock;
    TimedMutexFn mutex_timedlock;
    RwFn rd_lock;
    RwFn wr_lock;
    RwFn try_rd_lock;
    RwFn try_wr_lock;
    CondWaitFn cond_wait;
    CondTimedFn cond_timedwait;
};

// Table and flag are both constant-initialised, so a lock call from another constructor, before
// resolve_early has run, still finds them in a valid state.
RealLocks real_locks{};
bool resolved = false;

RealLocks& real() noexcept {
    if (!resolved) {
        real_locks.mutex_lock = next_symbol<MutexFn>("pthread_mutex_lock");
        real_locks.mutex_trylock = next_symbol<MutexFn>("pthread_mutex_trylock");
        real_locks.mutex_timedlock = next_symbol<TimedMutexFn>("pthread_mutex_timedlock");
        real_locks.rd_lock = next_symbol<RwFn>("pthread_rwlock_rdlock");
        real_locks.wr_lock = next_symbol<RwFn>("pthread_rwlock_wrlock");
        real_locks.try_rd_lock = next_symbol<RwFn>("pthread_rwlock_tryrdlock");
        real_locks.try_wr_lock = next_symbol<RwFn>("pthread_rwlock_trywrlock");
        real_locks.cond_wait = next_symbol<CondWaitFn>("pthread_cond_wait");
        real_locks.cond_timedwait = next_symbol<CondTimedFn>("pthread_cond_timedwait");
        // Set last, once every pointer is in place.
        resolved = true;
    }
    return real_locks;
}

// Runs before main, so the lookups are done before a test starts its threads.
[[gnu::constructor]] void resolve_early() {
    real();
}

} // namespace

AudioThreadGuard::AudioThreadGuard() noexcept {
    real(); // resolved before counting starts
    counting = true;
}

AudioThreadGuard::~AudioThreadGuard() {
    // A flag and not a depth: if guards nest on one thread, the end of the inner one stops the
    // counting for the outer too.
    counting = false;
}

AudioThreadCounts audio_thread_counts() noexcept {
    return counts;
}

} // namespace hummerlin::realtime_test

using namespace hummerlin::realtime_test;

extern "C" {

void* malloc(std::size_t size) {
    count_alloc();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    count_alloc();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    // One allocation and no free, even when p is null or the block stays where it is.
    count_alloc();
    return __libc_realloc(p, size);
}
void free(void* p) {
    // free(nullptr) does nothing, so it is not counted.
    if (p != nullptr) {
        count_free();
    }
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
    count_alloc();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    count_alloc();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    count_alloc();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        // The error is the return value; *out keeps what it held.
        return 12; // ENOMEM
    }
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* m) {
    count_lock();
    return real().mutex_lock(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
    // Counted before the call, so a try that finds the mutex busy counts as well.
    count_lock();
    return real().mutex_trylock(m);
}
int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) {
    count_lock();
    return real().mutex_timedlock(m, t);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    count_lock();
    return real().rd_lock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    count_lock();
    return real().wr_lock(l);
}
int pthread_rwlock_tryrdlock(pthread_rwlock_t* l) {
    count_lock();
    return real().try_rd_lock(l);
}
int pthread_rwlock_trywrlock(pthread_rwlock_t* l) {
    count_lock();
    return real().try_wr_lock(l);
}
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    count_lock();
    return real().cond_wait(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
    count_lock();
    return real().cond_timedwait(c, m, t);
}

} // extern "C"

// operator new and delete go through malloc and free above; defined here as well so that a
// standard library that does not route them through malloc is still counted.
void* operator new(std::size_t size) {
    // malloc(0) may return null, which would read as out of memory here, so an empty request asks
    // for one byte. malloc does the counting, so each new counts once.
    if (void* p = malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    // memalign blocks go back through plain free, so the aligned deletes below can ignore the
    // alignment.
    if (void* p = memalign(static_cast<std::size_t>(a), size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return operator new(size, a);
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete[](void* p) noexcept {
    free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    free(p);
}
