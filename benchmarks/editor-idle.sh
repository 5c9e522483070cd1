#!/usr/bin/env bash
# Measures what the editor costs while nobody touches it: the standalone app's own CPU time (user +
# system, from /proc) over 20 s after 5 s of settling, on a virtual display, as % of one core. Once
# with the record spinning (the default) and once with the deck stopped (bypassed); prints the
# median of the runs for each. Without a sound card or JACK server the app opens no audio device, so
# what is measured is the window alone. Run it on a quiet machine.
# Usage: benchmarks/editor-idle.sh [BUILD_FOLDER] [RUNS] [running|stopped ...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${1:-$root/build}/Ambrel_artefacts/Release/Standalone/Ambrel"
runs="${2:-3}"
shift $(($# < 2 ? $# : 2))
states=("$@")
[ ${#states[@]} -gt 0 ] || states=(running stopped)
settle="${AMBREL_IDLE_SETTLE:-5}"
window="${AMBREL_IDLE_SECONDS:-20}"

[ -x "$app" ] || { echo "no standalone app at $app (build the Ambrel_Standalone target)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The app restores its plugin state from ~/.config/Ambrel.settings: "filterState" holds the state
# block (the framework's binary XML wrapper) in the framework's own base-64 dialect. A state that
# lists only `bypass` leaves every other parameter at its default.
write_settings() {
    local home="$1" bypass="$2"
    mkdir -p "$home/.config"
    python3 - "$bypass" >"$home/.config/Ambrel.settings" <<'EOF'
import struct, sys
xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<SORVANE><PARAM id="bypass" value="%s"/></SORVANE>'
       % sys.argv[1]).encode() + b"\0"
block = struct.pack("<II", 0x21324356, len(xml)) + xml
# The framework's base 64: the byte count, a dot, then 6-bit groups read from the little end.
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(block, "little")
chars = (len(block) * 8 + 5) // 6
encoded = "%d.%s" % (len(block), "".join(table[(bits >> (6 * i)) & 63] for i in range(chars)))
print('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
      '  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>' % encoded)
EOF
}

# Prints the app's CPU use in % of one core for one run.
measure_once() {
    local bypass="$1" home="$work/home-$RANDOM"
    write_settings "$home" "$bypass"

    # The inner shell writes its own process ID, which `exec` hands on to the app.
    # shellcheck disable=SC2016
    HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24" \
        sh -c 'echo $$ >"$1"; exec "$2"' sh "$work/pid" "$app" >"$work/app.log" 2>&1 &
    local runner=$!
    sleep "$settle"
    local pid
    pid="$(cat "$work/pid")"

    # Fields 14 and 15 of /proc/PID/stat, counted after the command name's closing parenthesis.
    ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
    local before after
    before="$(ticks)"
    sleep "$window"
    after="$(ticks)"

    kill "$pid"
    wait "$runner" || true
    awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$window" 'BEGIN { printf "%.2f\n", 100 * t / hz / s }'
}

for state in "${states[@]}"; do
    case "$state" in
        running) bypass=0 ;;
        stopped) bypass=1 ;;
        *) echo "unknown state '$state' (running or stopped)" >&2; exit 2 ;;
    esac
    figures=()
    for _ in $(seq 1 "$runs"); do
        figures+=("$(measure_once "$bypass")")
    done
    median="$(printf '%s\n' "${figures[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
    echo "record $state: ${median} % of one core (median of $runs runs: ${figures[*]})"
done
