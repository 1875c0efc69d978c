#!/usr/bin/env bash
# Command 1: install what is needed, build in release, and turn the bundled example into notes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake --preset release -DHUMMERLIN_BUILD_TESTS=OFF -DHUMMERLIN_BUILD_BENCH=OFF
cmake --build --preset release -j "$(nproc)"
build/release/tools/hummerlin-render examples/hummed-melody.wav
