#!/usr/bin/env bash
# Bounded fuzzing of every libFuzzer program in a build: run_fuzzers.sh <build-dir> [seconds].
# Each target starts from its seed corpus (copied, so the repository's seeds stay as they are)
# and runs for the given time (default 60 s), as many targets at once as there are cores.
# Inputs that crash land in <build-dir>/fuzz-findings; add each to corpus/<target>/ with the
# fix. Prints the executions per target and fails when any target found a crash.
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$build/fuzz-work"
findings="$build/fuzz-findings"
rm -rf "$work"
mkdir -p "$work" "$findings"

run_one() {
    local exe="$1" name
    name="$(basename "$exe")"
    name="${name#fuzz_}"
    mkdir -p "$work/$name/corpus"
    cp "$here/corpus/$name/"* "$work/$name/corpus/" 2>/dev/null || true
    if "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" "$work/$name/corpus" >"$work/$name/log" 2>&1; then
        echo "ok" >"$work/$name/result"
    else
        echo "FAILED" >"$work/$name/result"
    fi
}

jobs="$(nproc)"
for exe in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run_one "$exe" &
done
wait

status=0
printf '%-16s %14s %10s %8s  %s\n' target executions exec/s corpus result
for dir in "$work"/*/; do
    name="$(basename "$dir")"
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)"
    corpus="$(find "$dir/corpus" -type f | wc -l)"
    result="$(cat "$dir/result")"
    printf '%-16s %14s %10s %8s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "$corpus" "$result"
    if [ "$result" != ok ]; then
        status=1
        grep -E 'ERROR|property failed|SUMMARY' "$dir/log" | head -5 || true
    fi
done
exit $status
