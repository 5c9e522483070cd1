#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer + UndefinedBehaviorSanitizer and runs it, then builds
# it with ThreadSanitizer and runs the concurrency test, the renderer's batch tests and the JACK MIDI
# relay's tests, then builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each on its committed seeds and a few seconds beyond them.
# Usage: scripts/run-sanitizers.sh [asan|tsan|fuzz]...
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
stages=("$@")
((${#stages[@]})) || stages=(asan tsan fuzz)

build_tests() {
    local build="$1" sanitizers="$2"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAMBREL_SANITIZERS="$sanitizers" \
        -DAMBREL_BUILD_PLUGINS=OFF -DAMBREL_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" --parallel "$jobs" --target ambrel-tests
}

run_ctest() {
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" ctest "$@"
    else
        ctest "$@"
    fi
}

for stage in "${stages[@]}"; do
    case "$stage" in
        asan)
            echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
            build_tests "$root/build-asan" "address,undefined"
            ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
                run_ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -E "^(Standalone|Lv2Bundle)\."
            ;;
        tsan)
            echo "== ThreadSanitizer =="
            build_tests "$root/build-tsan" "thread"
            TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
                run_ctest --test-dir "$root/build-tsan" --output-on-failure -R "^(Concurrency|RenderBatch|MidiRelay)\."
            ;;
        fuzz)
            echo "== libFuzzer targets on their seeds =="
            "$root/scripts/fuzz.sh" --seeds 5
            ;;
        *)
            echo "unknown stage: $stage (use asan, tsan or fuzz)" >&2
            exit 2
            ;;
    esac
done
