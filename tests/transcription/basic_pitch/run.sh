#!/bin/sh
# Basic Pitch's notes for the clips of the transcription report's --fonts section, cached
# beside each clip, so `transcription_report --fonts` shows them beside --refine.
#
#   tests/transcription/basic_pitch/run.sh [BUILD_DIR] [tuning|held-out]
#
# BUILD_DIR defaults to build/release. The npm package is installed once into
# ${HUMMERLIN_NODE_CACHE:-~/.cache/hummerlin-basic-pitch}, outside the repository. Clips
# already transcribed are skipped; the rest take about their own length each on one core
# (tfjs's JavaScript backend), four at a time.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
which=${2:-held-out}
prefix=${HUMMERLIN_NODE_CACHE:-$HOME/.cache/hummerlin-basic-pitch}
report=$build/tests/transcription/transcription_report
clips=$build/tests/transcription/clips
jobs=${HUMMERLIN_PEER_JOBS:-4}

if [ ! -d "$prefix/node_modules/@spotify/basic-pitch" ]; then
    mkdir -p "$prefix"
    npm install --prefix "$prefix" --no-audit --no-fund @spotify/basic-pitch@1.0.1
fi
"$report" --cache "$clips" --fonts "$which" --missing-peer |
    xargs -r -n 1 -P "$jobs" node "$here/transcribe.js" "$prefix"
