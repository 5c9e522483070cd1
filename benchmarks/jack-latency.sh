#!/usr/bin/env bash
# The standalone app as a live rig on a JACK dummy server at 48 kHz: for 64- and 128-frame periods,
# the round trip of a tone through the app in frames, then, with every module on, the xruns the
# server reported while a tone plays through for 5 minutes (all of them, and those where the server
# found the app's cycle unfinished), beside the xruns of the same run without the app, and the
# highest DSP load the server reported. The round trip is taken on the first factory preset (the
# fuzz and the spring reverb): the tremolo and the deck's pitch shifter move a tone's onset by their
# nature, which is not latency. The server runs with real-time scheduling where the system allows
# it. Run it on a quiet machine.
# Usage: benchmarks/jack-latency.sh [BUILD_FOLDER]
#   AMBREL_JACK_SECONDS (default 300) and AMBREL_JACK_PERIODS (default "64 128") change the run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
seconds="${AMBREL_JACK_SECONDS:-300}"
read -r -a periods <<<"${AMBREL_JACK_PERIODS:-64 128}"

app="$build/Ambrel_artefacts/Release/Standalone/Ambrel"
probe="$build/tests/ambrel-jack-probe"
midi="$build/tests/ambrel-jack-midi"
for tool in "$app" "$probe" "$midi"; do
    [ -x "$tool" ] || { echo "missing $tool (build Ambrel_Standalone, ambrel-jack-probe and ambrel-jack-midi)" >&2; exit 1; }
done
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"

jackd_options="${AMBREL_JACKD_OPTIONS:---realtime}"
# shellcheck source=tests/scripts/jack-common.sh
source "$root/tests/scripts/jack-common.sh"

# Every module on: the fuzz with its octave, the harmonic tremolo sweeping the field, the tape echo
# in ping-pong, the plate reverb, a half-worn record at 45 rpm with the pitch fader off centre (so
# the deck's pitch shifter runs too).
write_preset "All On" fuzzOn=1 fuzzOctave=1 tremOn=1 tremHarmonic=1 tremStereo=1 echoOn=1 echoStereo=2 verbOn=1 \
    verbType=1 wear=0.5 ttRpm=1 ttPitch=2.5

# Each period: the server alone with the test client looping back to itself (the dummy backend wakes
# on a timer, and its own lateness counts as xruns), then the app.
printf "%-7s %-11s %-11s %-12s %-14s %-14s %s\n" period round_trip latency_ms xruns_app app_late xruns_no_app max_load
for period in "${periods[@]}"; do
    : >"$work/app.log"
    start_server "$period"
    line="$("$probe" --loopback --seconds "$seconds")" || fail "the test client did not run"
    baseline="$(value xruns)"

    start_app
    wait_for_app_ports
    measure "round trip" >/dev/null
    round_trip="$(value latency_frames)"
    milliseconds="$(value latency_ms)"

    send pc:14
    wait_for_log "program change 14: All On"
    sleep 2
    late_before="$(grep -c "client = Ambrel was not finished" "$work/jackd.log" || true)"
    measure "every module on" --seconds "$seconds" >/dev/null
    late="$(($(grep -c "client = Ambrel was not finished" "$work/jackd.log" || true) - late_before))"
    printf "%-7s %-11s %-11s %-12s %-14s %-14s %s\n" "$period" "$round_trip" "$milliseconds" "$(value xruns)" "$late" \
        "$baseline" "$(value max_load)%"
    quit_app
    stop_server
done
grep -q "real-time scheduling\|Cannot use real-time" "$work/jackd.log" && echo "(the server ran without real-time scheduling)"
true
