# Shared by the scripts that run the standalone app on a private JACK server (sourced, not run).
# The caller sets `app` (the app) and `probe` (ambrel-jack-probe) and, for MIDI, `midi`
# (ambrel-jack-midi), and may set `jackd_options` (default --no-realtime); this file makes a private
# home, server name and sound-card-free ALSA set-up, and cleans up on exit.

command -v jackd >/dev/null || { echo "jackd is missing (scripts/setup.sh installs jackd2)"; exit 1; }

work="$(mktemp -d)"
# A private server name and home: nothing here can meet another JACK server or the user's settings.
export JACK_DEFAULT_SERVER="ambrel-test-$$"
export HOME="$work/home"
settings="$HOME/.config/Ambrel.settings"
presets="$HOME/.config/Audio/Presets/Ambrel"
mkdir -p "$HOME/.config" "$presets"
# No ALSA device either (an empty configuration lists none), so that what the app finds does not
# depend on the machine's sound cards.
: >"$work/alsa.conf"
export ALSA_CONFIG_PATH="$work/alsa.conf"

server="" app_pid="" measured=()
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
    echo "--- JACK server log"; cat "$work/jackd.log" || true
    exit 1
}

# start_server [PERIOD]: a dummy server at 48 kHz, 256 frames a period unless given.
start_server() {
    # shellcheck disable=SC2086
    jackd ${jackd_options:---no-realtime} -d dummy -r 48000 -p "${1:-256}" >>"$work/jackd.log" 2>&1 &
    server=$!
    # A client name of its own (see tests/jack/JackClientName.h).
    jack_wait --name "wait-$JACK_DEFAULT_SERVER" --wait --timeout 10 >/dev/null 2>&1 \
        || fail "the JACK server did not start"
}

stop_server() {
    kill "$server"
    wait "$server" 2>/dev/null || true
    server=""
}

start_app() {
    "$app" >>"$work/app.log" 2>&1 &
    app_pid=$!
}

# Quits the app as a window manager would and waits until it has saved its settings.
quit_app() {
    kill -INT "$app_pid"
    wait "$app_pid" || fail "the app did not quit cleanly"
    app_pid=""
}

# Waits until the app's client has its two audio inputs, two audio outputs and its MIDI input.
wait_for_app_ports() {
    local ports
    for _ in $(seq 1 100); do
        # jack_lsp's client has the same name in every test run, and jackd2 lets two such clients on
        # two servers meet (see tests/jack/JackClientName.h): a failure is another try, not an end.
        ports="$(jack_lsp Ambrel: 2>/dev/null | sort | tr '\n' ' ')" || ports=""
        [ "$ports" = "Ambrel:in_1 Ambrel:in_2 Ambrel:midi_in Ambrel:out_1 Ambrel:out_2 " ] && return 0
        sleep 0.1
    done
    jack_lsp -p || true
    fail "the app did not register its audio and MIDI ports with JACK (found: $ports)"
}

# Waits for a line of the app's log matching a pattern (grep -E), for up to 5 s.
wait_for_log() {
    for _ in $(seq 1 50); do
        grep -Eq "$1" "$work/app.log" && return 0
        sleep 0.1
    done
    fail "the app never logged \"$1\""
}

# measure NAME [PROBE OPTIONS...]: runs the tone probe through the app, prints its line after NAME
# and keeps it in $line.
measure() {
    measured=("$@")
    local name="$1"
    shift
    line="$("$probe" Ambrel "$@")" || fail "no tone came back through the app ($name)"
    echo "$name: $line"
}

# value KEY: a field of the last probe line.
value() {
    awk -v line="$line" -v key="$1" 'BEGIN {
        n = split (line, fields, /[ =]/)
        for (i = 1; i < n; i += 2) if (fields[i] == key) print fields[i + 1]
    }'
}

# holds CONDITION: whether an awk expression over the last probe line's fields holds.
holds() {
    awk -v line="$line" 'BEGIN {
        n = split (line, fields, /[ =]/)
        for (i = 1; i < n; i += 2) v[fields[i]] = fields[i + 1]
        exit ! ('"$1"')
    }'
}

# check CONDITION MESSAGE: CONDITION is an awk expression over the last probe line's fields, each
# v["NAME"] (level_db, right_level_db, distortion_db, side_db, latency_frames, ...). A measurement
# the server broke up with xruns (a loaded machine: the dummy backend's timer, or a client left
# unfinished) tells nothing about the app, so a failed check on one is measured again, twice at most.
check() {
    local attempt
    for attempt in 1 2 3; do
        holds "$1" && return 0
        [ "$(value xruns)" -gt 0 ] && [ "$attempt" -lt 3 ] || break
        measure "${measured[@]}"
    done
    fail "$2 ($line)"
}

# write_preset NAME ID=VALUE...: a user preset file of that name with those parameters (plain
# values); the others take their defaults when it is loaded.
write_preset() {
    local name="$1" setting
    shift
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo "<AmbrelPreset name=\"$name\" version=\"1.0.0\" dualFilter=\"1\">"
        for setting in "$@"; do
            echo "  <PARAM id=\"${setting%%=*}\" value=\"${setting#*=}\"/>"
        done
        echo "</AmbrelPreset>"
    } >"$presets/$name.ambrel"
}

# send MESSAGE...: MIDI messages into the app's MIDI input (see ambrel-jack-midi).
send() {
    "$midi" Ambrel:midi_in "$@" || fail "could not send MIDI: $*"
}

# heard PATTERN MESSAGE...: sends the messages until the app logs one more line matching PATTERN
# (grep -E). JACK drops the MIDI of a cycle the app misses, which a loaded machine makes happen now
# and then; the log tells a message the app missed (sent again) from one it acted on (never sent
# twice, so a footswitch is not pressed twice).
heard() {
    local pattern="$1" before attempt
    shift
    before="$(grep -Ec "$pattern" "$work/app.log")" || true
    for attempt in 1 2 3; do
        send "$@"
        for _ in $(seq 1 30); do
            [ "$(grep -Ec "$pattern" "$work/app.log")" -gt "$before" ] && return 0
            sleep 0.1
        done
        echo "the app did not hear $* (attempt $attempt)"
    done
    fail "the app never logged \"$pattern\""
}
