#!/usr/bin/env bash
# Configures and builds Ambrel. Usage: scripts/build.sh [build-folder] [target ...]
# Extra CMake options can be given in AMBREL_CMAKE_ARGS.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true

jobs="$(nproc 2>/dev/null || echo 2)"

# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release ${AMBREL_CMAKE_ARGS:-} >/dev/null

if (($# == 0)); then
    cmake --build "$build" --parallel "$jobs"
else
    cmake --build "$build" --parallel "$jobs" --target "$@"
fi
