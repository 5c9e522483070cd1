#!/usr/bin/env bash
# The benchmarks and the measuring scripts the README offers, each run briefly, so that none of them
# rots unnoticed: the figures mean nothing here, only that every one still runs to its end.
# Usage: benchmarks-run.sh BUILD_FOLDER (on a display: the test command runs it under xvfb-run)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"

"$build/benchmarks/ambrel-benchmarks" --benchmark_min_time=0.01 >/dev/null 2>&1
"$root/benchmarks/batch-render.sh" "$build" 1
AMBREL_IDLE_SETTLE=1 AMBREL_IDLE_SECONDS=1 "$root/benchmarks/editor-idle.sh" "$build" 1
# Without real-time scheduling, which a test run may not have.
AMBREL_JACK_SECONDS=2 AMBREL_JACK_PERIODS=128 AMBREL_JACKD_OPTIONS="" "$root/benchmarks/jack-latency.sh" "$build"
