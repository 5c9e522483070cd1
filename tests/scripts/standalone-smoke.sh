#!/usr/bin/env bash
# Launches the standalone app on the current X display and checks that it opens its window around
# the 940 x 560 editor, then closes it.
set -euo pipefail
app="$1"

"$app" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

for _ in $(seq 1 40); do
    sleep 0.25
    kill -0 "$pid" 2>/dev/null || { echo "the app exited early"; exit 1; }
    # The top-level window holds the 940 x 560 editor plus the wrapper's title and option bars.
    geometry="$(xwininfo -root -tree 2>/dev/null | sed -n 's/.*"Ambrel": ("Ambrel" "Ambrel")  \([0-9]*\)x\([0-9]*\)+.*/\1 \2/p' | head -n 1)"
    if [ -n "$geometry" ]; then
        read -r width height <<<"$geometry"
        if [ "$width" -ge 940 ] && [ "$width" -le 960 ] && [ "$height" -ge 560 ] && [ "$height" -le 660 ]; then
            echo "standalone window ${width}x${height} holds the 940x560 editor"
            exit 0
        fi
    fi
done

echo "no Ambrel window of the editor's size appeared"
xwininfo -root -tree | head -40
exit 1
