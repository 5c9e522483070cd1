#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything (app, plugins, renderer, tests,
# benchmarks; a compiler warning in our own code fails the build) and runs all the tests, the sound
# and picture references among them; then builds the tests with AddressSanitizer +
# UndefinedBehaviorSanitizer and with ThreadSanitizer and runs them again, and builds the fuzz
# targets with clang and runs each on its seeds (set AMBREL_SKIP_SANITIZERS=1 to leave those out
# locally).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" "$root/build"

if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
else
    ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
fi

if [ "${AMBREL_SKIP_SANITIZERS:-0}" != "1" ]; then
    "$root/scripts/run-sanitizers.sh" asan tsan fuzz
fi
