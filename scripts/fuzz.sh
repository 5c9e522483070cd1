#!/usr/bin/env bash
# Fuzzes the code that reads outside data with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, one target after the other on one core:
#   StateParseFuzzer, PresetParseFuzzer  the state block and preset file readers, without a processor
#   AudioFileFuzzer                      the renderer's audio input (WAV, AIFF, FLAC, Ogg Vorbis)
#   StateFuzzer, PresetFileFuzzer        the whole restore and preset load, with a processor (slow)
#
# Usage: scripts/fuzz.sh [--runs N] [--fresh] [--seeds] [--minimise] [SECONDS] [TARGET...]
#   SECONDS     time per target (default 300); --runs N stops each target after N inputs instead
#   TARGET      the targets to run (default: all five, in the order above)
#   --fresh     start from the committed seeds alone, forgetting the corpus grown by earlier runs
#   --seeds     run every committed seed, then fuzz from the seeds alone, in scratch folders that
#               are emptied first and keep nothing of earlier runs (the test command's check: a
#               crash on a known input fails it)
#   --minimise  afterwards, add to fuzz/corpus/ the fewest grown inputs that reach new coverage
#
# Prints per target: inputs run, inputs a second (wall clock, and per second of processor time),
# coverage (libFuzzer's cov: edges and ft: features) at start and end, and the findings. The grown
# corpus stays in build-fuzz/corpus-<target>/, the full output in build-fuzz/<target>.log, and
# crashing or hanging inputs in build-fuzz/findings-<target>/: turn each into a regression test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
jobs="$(nproc 2>/dev/null || echo 2)"
seconds=300
runs=""
fresh=0
seeds_only=0
minimise=0
targets=()

while (($#)); do
    case "$1" in
        --runs)
            runs="$2"
            shift 2
            ;;
        --fresh)
            fresh=1
            shift
            ;;
        --seeds)
            seeds_only=1
            shift
            ;;
        --minimise)
            minimise=1
            shift
            ;;
        [0-9]*)
            seconds="$1"
            shift
            ;;
        *)
            targets+=("$1")
            shift
            ;;
    esac
done
((${#targets[@]})) || targets=(StateParseFuzzer PresetParseFuzzer AudioFileFuzzer StateFuzzer PresetFileFuzzer)

# The seeds and the dictionary each target starts from.
kind_of() {
    case "$1" in
        StateParseFuzzer | StateFuzzer) echo state ;;
        PresetParseFuzzer | PresetFileFuzzer) echo preset ;;
        AudioFileFuzzer) echo audio ;;
        *)
            echo "unknown target: $1" >&2
            exit 2
            ;;
    esac
}
for target in "${targets[@]}"; do kind_of "$target" >/dev/null; done

"$root/scripts/setup.sh" fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAMBREL_SANITIZERS="address,undefined,fuzzer-no-link" -DAMBREL_FUZZERS=ON \
    -DAMBREL_BUILD_PLUGINS=OFF -DAMBREL_BUILD_TESTS=OFF -DAMBREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# "cov: 123 ft: 456" from the libFuzzer status line with this tag (INITED), or from the last status
# line of all (the end, also of a run that stopped at a finding or was interrupted).
coverage_at() {
    grep -E "^#[0-9]+[[:space:]]+$1" "$2" | grep "cov: " | tail -n 1 | grep -oE "cov: [0-9]+ ft: [0-9]+" || echo "cov: ? ft: ?"
}

final_stat() {
    grep -E "^stat::$1:" "$2" | awk '{ print $2 }' || true
}

fuzz() {
    local target="$1" kind
    kind="$(kind_of "$target")"
    local seeds="$root/fuzz/corpus/$kind" corpus="$build/corpus-$target"
    local findings="$build/findings-$target/" log="$build/$target.log"
    if ((seeds_only)); then
        corpus="$build/scratch-corpus-$target"
        findings="$build/scratch-findings-$target/"
        rm -rf "$corpus" "$findings"
    fi

    ((fresh)) && rm -rf "$corpus"
    mkdir -p "$corpus" "$findings"

    local limit=(-max_total_time="$seconds") length="${seconds}s"
    if [ -n "$runs" ]; then
        limit=(-runs="$runs")
        length="$runs inputs"
    fi

    echo "== $target ($length, seeds: fuzz/corpus/$kind) =="
    # The processor time as well as the wall-clock rate libFuzzer prints: on a busy machine the
    # fuzzer gets only part of a core, and inputs per processor second is the rate on one core.
    local TIMEFORMAT="%U %S"
    local cpu
    cpu="$({ time ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$build/fuzz/$target" "${limit[@]}" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
        -dict="$root/fuzz/$kind.dict" -artifact_prefix="$findings" "$corpus" "$seeds" >"$log" 2>&1 || true; } 2>&1)"

    local executed rate found per_cpu
    executed="$(final_stat number_of_executed_units "$log")"
    rate="$(final_stat average_exec_per_sec "$log")"
    per_cpu="$(awk -v n="${executed:-0}" -v cpu="$cpu" 'BEGIN { split(cpu, t, " "); s = t[1] + t[2]; printf "%d", (s > 0 ? n / s : 0) }')"
    found="$(find "$findings" -type f | wc -l)"
    echo "inputs: ${executed:-?}  inputs/s: ${rate:-?} (${per_cpu} per processor second)  start: $(coverage_at INITED "$log")  end: $(coverage_at "" "$log")  findings: $found"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error)" "$log" | head -n 5 || true

    if [ -z "$executed" ] && ((found == 0)); then
        echo "$target did not run: see $log"
        return 1
    fi

    if ((minimise && ! seeds_only)); then
        local before after
        before="$(find "$seeds" -type f | wc -l)"
        "$build/fuzz/$target" -merge=1 "$seeds" "$corpus" >"$build/$target-merge.log" 2>&1
        after="$(find "$seeds" -type f | wc -l)"
        echo "minimised: $((after - before)) new inputs added to fuzz/corpus/$kind/"
    fi

    ((found == 0))
}

status=0
for target in "${targets[@]}"; do
    fuzz "$target" || status=1
done
exit "$status"
