#!/usr/bin/env bash
# Runs the standalone app under a window manager (openbox) on a virtual display of its own, as on a
# user's desktop, and drives it with real keys and clicks (xdotool):
#   - the Save Preset dialog has the keyboard as soon as it opens: a name typed at once is saved;
#   - the window manager cannot give the window a size the editor has no scale for: asked for
#     600 x 380 the editor shows at 75 %, and at any other size with its aspect ratio kept;
#   - the app opens again at the size it was left at.
# Usage: standalone-window-manager.sh AMBREL_APP
set -euo pipefail
app="$1"

# A display of its own, so that the window manager never meets the other GUI tests' windows.
if [ -z "${AMBREL_OWN_DISPLAY:-}" ]; then
    exec env AMBREL_OWN_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

for tool in openbox xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh"; exit 1; }
done

home="$(mktemp -d)"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
presets="$XDG_CONFIG_HOME/Audio/Presets/Ambrel"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$home"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    xwininfo -root -tree | grep -i ambrel || true
    exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths="$1"
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# The window manager runs before the app, as on a desktop: an app that starts first finds the
# window-manager protocols unknown to the display, and is killed instead of asked when it is closed.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wait_for 100 wm_running || fail "openbox did not start"

app_pid=""
window=""
start_app() {
    "$app" >/dev/null 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    wait_for 200 xdotool search --onlyvisible --name '^Ambrel$' >/dev/null || fail "no Ambrel window appeared"
    window="$(xdotool search --onlyvisible --name '^Ambrel$' | head -n 1)"
    sleep 1 # the first paint and the window manager's placement
}

# x y width height of the app's window, in screen pixels.
geometry() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                                  /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# The editor fills the window's width inside a 4-pixel border and lies on its bottom border; what
# is above it (the title bar, and the app's notice about its muted input) keeps its height.
border=4
start_app
read -r x y width height < <(geometry)
editor_width=$((width - 2 * border))
[ "$editor_width" -eq 940 ] || fail "the window opened ${width}x${height}, not around the 940 x 560 editor"
above=$((height - border - 560))

# --- The name field has the keys: click the plaque, pick "Save Preset As..." with the keyboard
# (the menu's last item but one), type a name and press Return.
xdotool mousemove $((x + border + 133)) $((y + height - border - 560 + 129)) click 1
sleep 0.5
xdotool key Up Up Return
sleep 0.7
xdotool type --delay 30 "Typed: at once"
xdotool key Return
wait_for 50 test -f "$presets/Typed at once.ambrel" ||
    fail "typing into the Save Preset dialog saved nothing: $(ls "$presets" 2>/dev/null | tr '\n' ' ')"
echo "the Save Preset dialog took the name typed as it opened"

# --- Sizes asked for by the window manager.
check_size() {
    local what="$1" expected_scale="${2:-}"
    read -r _ _ width height < <(geometry)
    local editor_w=$((width - 2 * border)) editor_h=$((height - border - above))
    # The aspect ratio of 940 x 560, to the pixel, between 75 % and 200 %.
    awk -v w="$editor_w" -v h="$editor_h" -v s="$expected_scale" 'BEGIN {
            scale = w / 940; off = h - 560 * scale; if (off < 0) off = -off
            if (off > 1 || scale < 0.749 || scale > 2.001) exit 1
            if (s != "" && (scale - s > 0.002 || s - scale > 0.002)) exit 1 }' ||
        fail "$what: the editor shows ${editor_w}x${editor_h} in a ${width}x${height} window"
    echo "$what: editor ${editor_w}x${editor_h}"
}

xdotool windowsize "$window" 600 380
sleep 1
check_size "asked for 600 x 380" 0.75

xdotool windowsize "$window" 1100 760
sleep 1
check_size "asked for 1100 x 760"
read -r _ _ left_width left_height < <(geometry)

# --- Closed through the window manager and opened again: the same size.
xdotool windowactivate --sync "$window" key alt+F4
wait_for 100 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the app did not close on Alt+F4"
wait "$app_pid" || fail "the app ended with the status $? when closed"
start_app
read -r _ _ width height < <(geometry)
[ "$width" -eq "$left_width" ] && [ "$height" -eq "$left_height" ] ||
    fail "left at ${left_width}x${left_height}, the window opened again at ${width}x${height}"
echo "opened again at ${width}x${height}, as it was left"
