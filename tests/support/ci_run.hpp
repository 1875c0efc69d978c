#pragma once
// Whether this run is CI's (CI=true, as .ci/run has it): its setup installs everything the
// tests use (the de_DE.UTF-8 locale, Xvfb, the stand-in typeface), so a test that would skip
// for want of one of them fails there instead.

#include <cstdlib>

namespace hummerlin::test_support {

inline bool in_ci() {
    return std::getenv("CI") != nullptr;
}

} // namespace hummerlin::test_support
