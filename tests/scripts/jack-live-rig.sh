#!/usr/bin/env bash
# The standalone app as a live rig, on a private JACK server (dummy backend): a guitar on the first
# input plays on both sides, with the stereo effects spreading it; program changes select presets;
# a learned controller moves its knob's parameter; a footswitch controller stops and starts the deck.
# Usage: jack-live-rig.sh APP PROBE MIDI   (the app, ambrel-jack-probe, ambrel-jack-midi)
set -euo pipefail
app="$1" probe="$2" midi="$3"
# shellcheck source=tests/scripts/jack-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/jack-common.sh"

# Controllers the user taught the app earlier (as MIDI learn saves them): 7 moves the volume, the
# footswitch's 64 stops and starts the deck.
cat >"$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="midiBindings">
    <MIDIBINDINGS>
      <BINDING channel="1" controller="7" parameter="volume"/>
      <BINDING channel="1" controller="64" parameter="bypass"/>
    </MIDIBINDINGS>
  </VALUE>
</PROPERTIES>
XML

# The first user preset: the tremolo panning across the whole field at 4 Hz (two whole sweeps in
# the probe's half-second window, so both sides average the same). The reverb stays off: on a steady
# tone its two sides add to the dry tone in different phases, and their levels differ by a few dB.
write_preset "Stereo Sweep" fuzzOn=0 tremOn=1 tremRate=4 tremDepth=1 tremStereo=1 verbOn=0

start_server
start_app
wait_for_app_ports

echo "== a guitar on the first input"
# The first preset's fuzz and spring reverb: only the reverb's phase sets the sides apart (a mono input
# on one side of the chain gave 17 dB between them).
measure "first launch, tone on in_1 only" --input 1
check 'v["level_db"] > -30 && (v["level_db"] - v["right_level_db"])^2 < 36' "the guitar is missing on one side"
heard "program change 14: Stereo Sweep" pc:14
sleep 0.5
measure "stereo tremolo, tone on in_1 only" --input 1
check '(v["level_db"] - v["right_level_db"])^2 < 1' "the sides differ by more than 1 dB"
check 'v["side_db"] > -20' "the stereo tremolo did not spread the sound"

echo "== program change"
heard "program change 0: Gold Standard" pc:0
sleep 0.5
measure "Gold Standard (fuzz)"
check 'v["harmonics_db"] > -20' "the first factory preset's fuzz is missing"
heard "program change 3: Surf Spring" pc:3
sleep 0.5
measure "Surf Spring (no fuzz)"
check 'v["harmonics_db"] < -25' "the sound did not follow the fourth factory preset"
loud="$(value level_db)"

echo "== a learned controller"
# Each value goes twice: a knob takes it again unchanged, and one lost on a loaded machine does no harm.
send cc:1:7:0 cc:1:7:0
sleep 0.5
measure "volume controller at 0"
check 'v["level_db"] < '"$loud"' - 18' "the learned controller did not turn the volume down"
send cc:1:7:127 cc:1:7:127
sleep 0.5
measure "volume controller at 127"
check 'v["level_db"] > '"$loud"' + 6' "the learned controller did not turn the volume up"

echo "== a footswitch on the start/stop key"
heard "program change 0: Gold Standard" pc:0
sleep 0.5
heard "switches bypass on" cc:1:64:127 cc:1:64:0
sleep 2 # the record brakes to a halt, then the dry signal returns
measure "deck stopped"
check 'v["distortion_db"] < -40 && v["level_db"] < -14 && v["level_db"] > -16' "the footswitch did not stop the deck"
heard "switches bypass off" cc:1:64:127 cc:1:64:0
sleep 1
measure "deck started"
check 'v["harmonics_db"] > -20' "the footswitch did not start the deck again"

quit_app
grep -q 'controller="64" parameter="bypass"' "$settings" || fail "the app lost its MIDI bindings"
echo "the live rig works on JACK"
