#!/usr/bin/env bash
# Installs what is missing, builds everything (app, plugins, tests, benchmarks) and runs all tests.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"

run_ctest() {
    local build="$1"
    shift
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
    else
        ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
    fi
}

run_ctest "$root/build"
