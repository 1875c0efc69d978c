// The main of the test programs that open real windows, each run as one ctest entry: without
// an X server the whole program is skipped before any test runs (exit code 77), or fails in CI,
// whose setup installs Xvfb. No test inside such a program skips on its own, so a skip can
// never stand for the failure of another test in the same run.

#include "ci_run.hpp"
#include "x_server.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string why;
    if (!GTEST_FLAG_GET(list_tests) && !hummerlin::editor::testing::ensure_x_server(why)) {
        const bool in_ci = hummerlin::test_support::in_ci();
        std::fprintf(stderr, "no X server: %s%s\n", why.c_str(),
                     in_ci ? " (CI installs Xvfb: this is a failure)" : "; all tests skipped");
        return in_ci ? 1 : 77;
    }
    return RUN_ALL_TESTS();
}
