#!/usr/bin/env bash
# Runs the standalone app against JACK's dummy backend on a private server: on a first launch the app
# registers as a JACK client with two audio inputs, two audio outputs and a MIDI input, and a tone
# sent through it comes back processed (the input is not muted); it says so when the server stops,
# reconnects when the server returns, and remembers JACK. Started first with no server and no sound
# card, it says that no device is open, and joins a server that starts later.
# Usage: jack-standalone.sh APP PROBE MIDI   (the app, ambrel-jack-probe, ambrel-jack-midi)
set -euo pipefail
app="$1" probe="$2" midi="$3"
# shellcheck source=tests/scripts/jack-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/jack-common.sh"

# The default settings turn the fuzz on: what comes back must be the tone, loud and distorted.
check_tone() {
    measure "$1"
    check 'v["level_db"] > -30 && v["distortion_db"] > -30' "the tone did not come back processed"
}

echo "== a first launch with a JACK server running"
start_server
start_app
wait_for_app_ports
echo "the app registered with JACK: $(jack_lsp Ambrel: | tr '\n' ' ')"
# Opened at start, not by the reconnection that follows another device.
grep -q "no JACK server" "$work/app.log" && fail "the app did not open JACK at start"
check_tone "first launch"

stop_server
for _ in $(seq 1 30); do
    grep -q "no JACK server" "$work/app.log" && break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null || fail "the app died with the server"
grep -q "no JACK server" "$work/app.log" || fail "the app did not notice that the server stopped"

start_server
wait_for_app_ports
check_tone "after the server restarted"

quit_app
grep -q 'deviceType="JACK"' "$settings" || fail "the app did not remember JACK as its device type"
echo "the app reconnected after a server restart and remembers JACK"

echo "== a first launch with no server and no sound card"
stop_server
rm -f "$settings"
: >"$work/app.log"
start_app
wait_for_log "no audio device open"
start_server
wait_for_app_ports
check_tone "a server started after the app"
quit_app
grep -q 'deviceType="JACK"' "$settings" || fail "the app did not remember the JACK server it joined"
echo "the app joined a server that started after it"
