#!/usr/bin/env bash
# Runs the standalone app against JACK's dummy backend on a private server: the app registers as a
# JACK client with two inputs and two outputs, a tone sent through it comes back processed, it
# says so when the server stops, reconnects when the server returns, and remembers JACK.
# Usage: jack-standalone.sh APP PROBE   (PROBE: the test's tone client, ambrel-jack-probe)
set -euo pipefail
app="$1"
probe="$2"

command -v jackd >/dev/null || { echo "jackd is missing (scripts/setup.sh installs jackd2)"; exit 1; }

work="$(mktemp -d)"
# A private server name and home: nothing here can meet another JACK server or the user's settings.
export JACK_DEFAULT_SERVER="ambrel-test-$$"
export HOME="$work/home"
settings="$HOME/.config/Ambrel.settings"
mkdir -p "$HOME/.config"
# No device chosen yet, and the input not muted (the framework mutes it until the user unmutes it).
cat >"$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

server="" app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    echo "--- app log"; cat "$work/app.log" || true
    exit 1
}

start_server() {
    jackd --no-realtime -d dummy -r 48000 -p 256 >>"$work/jackd.log" 2>&1 &
    server=$!
    jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "the JACK server did not start"
}

stop_server() {
    kill "$server"
    wait "$server" 2>/dev/null || true
    server=""
}

# Waits until the app's client has two input and two output ports.
wait_for_app_ports() {
    for _ in $(seq 1 100); do
        ins="$(jack_lsp -p Ambrel: 2>/dev/null | grep -c 'properties: input' || true)"
        outs="$(jack_lsp -p Ambrel: 2>/dev/null | grep -c 'properties: output' || true)"
        [ "$ins" = 2 ] && [ "$outs" = 2 ] && return 0
        sleep 0.1
    done
    jack_lsp -p || true
    fail "the app did not register two inputs and two outputs with JACK"
}

# The default settings turn the fuzz on: what comes back must be the tone, loud and distorted.
check_tone() {
    local line
    line="$("$probe" Ambrel)" || fail "no tone came back through the app"
    echo "$1: $line"
    awk -v line="$line" 'BEGIN {
        n = split (line, fields, /[ =]/)
        for (i = 1; i < n; i += 2) value[fields[i]] = fields[i + 1]
        exit ! (value["level_db"] > -30 && value["distortion_db"] > -30)
    }' || fail "the tone did not come back processed ($line)"
}

start_server
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_app_ports
echo "the app registered with JACK: $(jack_lsp Ambrel: | tr '\n' ' ')"
# Opened at start, not by the reconnection that follows another device.
grep -q "no JACK server" "$work/app.log" && fail "the app did not open JACK at start"
check_tone "first server"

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

kill -INT "$app_pid"
wait "$app_pid" || fail "the app did not quit cleanly"
app_pid=""
grep -q 'deviceType="JACK"' "$settings" || fail "the app did not remember JACK as its device type"
echo "the app reconnected after a server restart and remembers JACK"
