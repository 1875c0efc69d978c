#!/usr/bin/env bash
# Command 2: install what is needed, build, and run the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

# Every C++ source keeps the project's clang-format style.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror
fi

cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
# The Linux release archive, as a release is made (its install is tested by ctest above).
cmake --build --preset release --target package

# Hosts that show no plug-in windows: the plug-in built without its editor, and its suite.
cmake --preset headless
cmake --build --preset headless -j "$jobs"
ctest --preset headless -j "$jobs" # the release checks run once, on the release build

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The Windows DLL, cross-built with MinGW-w64; its tests run under Wine.
cmake --preset windows
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
cmake --build --preset windows --target package
(cd build/packages && sha256sum -c SHA256SUMS)

# The concurrency tests under ThreadSanitizer: only the programs they need are built.
cmake --preset tsan
cmake --build --preset tsan -j "$jobs" --target hummerlin_concurrency_tests
ctest --preset tsan -j "$jobs" -L concurrency

# Bounded fuzzing with libFuzzer (clang); HUMMERLIN_FUZZ_SECONDS per target, default 60.
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
tests/fuzz/run_fuzzers.sh build/fuzz "${HUMMERLIN_FUZZ_SECONDS:-60}"
