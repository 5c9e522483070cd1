#!/usr/bin/env bash
# Fuzzes the two loaders that read outside data — the host's state block (setStateInformation) and
# user preset files — with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: scripts/fuzz.sh [seconds per target, default 300]
# Findings (crashing inputs) are written to build-fuzz/findings-<target>/; turn each into a test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-300}"
build="$root/build-fuzz"
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/setup.sh" fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAMBREL_SANITIZERS="address,undefined,fuzzer-no-link" -DAMBREL_FUZZERS=ON \
    -DAMBREL_BUILD_PLUGINS=OFF -DAMBREL_BUILD_TESTS=OFF -DAMBREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target StateFuzzer PresetFileFuzzer

run() {
    local target="$1" seeds="$2"
    local corpus="$build/corpus-$target" findings="$build/findings-$target/"
    mkdir -p "$corpus" "$findings"
    echo "== $target for ${seconds}s (seeds: $seeds) =="
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
        -artifact_prefix="$findings" "$corpus" "$seeds" 2>&1 | grep -E "stat::|Done|ERROR|SUMMARY|crash-|timeout-|leak-" || true
    if compgen -G "$findings*" >/dev/null; then
        echo "$target: findings in $findings"
        return 1
    fi
}

status=0
run StateFuzzer "$root/fuzz/corpus/state" || status=1
run PresetFileFuzzer "$root/fuzz/corpus/preset" || status=1
exit "$status"
