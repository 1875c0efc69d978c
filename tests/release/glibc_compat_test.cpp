// The module's own definitions of newer glibc symbols (src/compat/glibc_compat.c), linked into
// this program as into the module, with the C++ runtime and libgcc linked statically so that
// their references bind to them the same way.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

extern "C" char __libc_single_threaded;

namespace {

using FindObject = int (*)(void*, dl_find_object*);

[[gnu::noinline]] int thrower(int x) {
    if (x > 0) {
        throw std::runtime_error("thrown");
    }
    return x;
}

TEST(GlibcCompat, FindsTheUnwindTablesGlibcFinds) {
    // glibc's own answer, where it has one (2.35 and later, as here).
    const auto glibc_find = reinterpret_cast<FindObject>(dlsym(RTLD_DEFAULT, "_dl_find_object"));
    ASSERT_NE(glibc_find, nullptr);
    for (void* pc : {reinterpret_cast<void*>(&thrower), dlsym(RTLD_DEFAULT, "printf")}) {
        ASSERT_NE(pc, nullptr);
        dl_find_object ours{};
        dl_find_object theirs{};
        ASSERT_EQ(_dl_find_object(pc, &ours), 0);
        ASSERT_EQ(glibc_find(pc, &theirs), 0);
        EXPECT_NE(ours.dlfo_eh_frame, nullptr);
        EXPECT_EQ(ours.dlfo_eh_frame, theirs.dlfo_eh_frame);
        EXPECT_LE(ours.dlfo_map_start, pc);
        EXPECT_GT(ours.dlfo_map_end, pc);
    }
}

TEST(GlibcCompat, AnAddressOutsideEveryObjectIsNotFound) {
    dl_find_object result{};
    EXPECT_EQ(_dl_find_object(reinterpret_cast<void*>(16), &result), -1);
}

TEST(GlibcCompat, ExceptionsAreCaught) {
    int caught = 0;
    for (int i = 0; i < 3; ++i) {
        try {
            thrower(1);
        } catch (const std::runtime_error& e) {
            caught += std::string(e.what()) == "thrown" ? 1 : 0;
        }
    }
    EXPECT_EQ(caught, 3);
}

TEST(GlibcCompat, ThreadsAreNotMistakenForOne) {
    EXPECT_EQ(__libc_single_threaded, 0);
    // std::call_once and std::mutex go through the runtime's pthread references.
    std::once_flag once;
    std::atomic<int> calls{0};
    std::mutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            std::call_once(once, [&] { ++calls; });
            for (int i = 0; i < 10000; ++i) {
                std::lock_guard<std::mutex> lock(m);
                ++counter;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(counter, 40000);
}

} // namespace
