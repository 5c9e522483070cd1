#!/usr/bin/env bash
# The app's command line: --help and --version print and exit without a display (and without
# opening a window when there is one), a wrong option is refused, and without a display the app says
# so on standard error and exits with 1 instead of crashing.
# Usage: standalone-cli.sh APP
set -uo pipefail
app="$1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" # the app must not need (or touch) a settings file to answer

failures=0
# expect NAME CODE STREAM PATTERN COMMAND...: runs COMMAND with a 10 s limit and checks its exit code
# and that STREAM (out or err) matches PATTERN.
expect() {
    local name="$1" code="$2" stream="$3" pattern="$4"
    shift 4
    timeout 10 "$@" >"$work/out" 2>"$work/err"
    local actual=$?
    if [ "$actual" != "$code" ] || ! grep -Eq "$pattern" "$work/$stream"; then
        echo "FAILED: $name: exit code $actual (expected $code), $stream should match \"$pattern\""
        sed 's/^/  out: /' "$work/out"
        sed 's/^/  err: /' "$work/err"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

expect "--help without a display" 0 out "^Usage: ambrel" env -u DISPLAY "$app" --help
expect "--version without a display" 0 out "^Ambrel [0-9]+\.[0-9]+\.[0-9]+$" env -u DISPLAY "$app" --version
expect "no display" 1 err "no display.*DISPLAY is not set" env -u DISPLAY "$app"
expect "a display that does not answer" 1 err "no display.*cannot connect" env DISPLAY=:4095 "$app"
expect "an unknown option" 2 err "unknown option \"--frobnicate\"" env -u DISPLAY "$app" --frobnicate

# With a display, --help still only prints (the framework's window would never return here).
if [ -n "${DISPLAY:-}" ]; then
    expect "--help with a display" 0 out "^Usage: ambrel" "$app" --help
fi

exit $((failures > 0))
