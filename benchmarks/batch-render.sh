#!/usr/bin/env bash
# Times a batch of renders with one job and with one job per core, and prints the speed-up.
# The batch is the demo's phrase and its fourteen renders (fifteen stereo files of 4 to 12 s),
# rendered again through the default settings. Run it on a quiet machine.
# Usage: benchmarks/batch-render.sh [BUILD_FOLDER] [REPETITIONS]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="${1:-$root/build}/tools/render/ambrel-render"
repetitions="${2:-3}"
cores="$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$render" --demo "$work/in" --quiet

# The median wall-clock seconds of the batch with the given number of jobs.
time_batch() {
    local jobs="$1" times=()
    for _ in $(seq 1 "$repetitions"); do
        rm -rf "$work/out"
        local start end
        start="$(date +%s.%N)"
        "$render" "$work/in" --output-dir "$work/out" --jobs "$jobs" --quiet
        end="$(date +%s.%N)"
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((repetitions + 1) / 2))p"
}

files="$(ls "$work/in" | wc -l)"
one="$(time_batch 1)"
all="$(time_batch "$cores")"
awk -v files="$files" -v one="$one" -v cores="$cores" -v all="$all" -v n="$repetitions" 'BEGIN {
    printf "%d files: --jobs 1 %.2f s, --jobs %d %.2f s, speed-up %.2fx (median of %d)\n", files, one, cores, all, one / all, n
}'
