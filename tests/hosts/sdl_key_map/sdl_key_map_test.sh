#!/bin/sh
# The player's settings file in force in the window (sdl_key_map_main.cpp, on a virtual X
# display): keys typed through the display and a virtual gamepad's buttons reach the PC as the
# file maps them (the recording of PC_RECORD holds what the PC received), two host keys that
# send one PC key hold it down together, the sound goes to the device at the file's volume while
# the WAV file keeps the PC's own, and what the player changed in the window (a resize to
# another whole scale, full screen) is written back into the file with its comments kept.
# Usage: sdl_key_map_test.sh PROGRAM DATA_FOLDER
set -u
program=$1 data=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-key-map.XXXXXX") || exit 1
. "$(dirname "$0")/../virtual_display.sh"
need_tools Xvfb xdotool python3
start_virtual_display || fail "Xvfb did not start"

mkdir -p "$work/game" "$XDG_CONFIG_HOME/zanbrel"
cp -R "$data"/. "$work/game/" || fail "cannot copy $data"
settings=$XDG_CONFIG_HOME/zanbrel/zanbrel.conf
cat >"$settings" <<'END'
# The test's own settings.
[window]
scale = 2   ; twice the picture
fullscreen = 0
[sound]
volume = 50
[keys]
W = Up
Escape = none
Q = Escape
F1 = W
F2 = Q
[gamepad]
X = Enter
A = Space
END

(cd "$work/game" && PC_HOST=sdl PC_CLOCK=12:00:00.00 PC_RECORD="$work/keys.script" PC_AUDIO="$work/pc.wav" \
   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw" exec timeout 60 "$program" >"$work/out" 2>&1) &
program_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Zanbrel$' | head -1)
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window"
sleep 1
# On the title screen: W and the up arrow held together send one Up; Escape sends nothing.
xdotool keydown w; sleep 0.2; xdotool keydown Up; sleep 0.2; xdotool keyup w; sleep 0.2; xdotool keyup Up
sleep 0.2
xdotool key Escape
# Resized to three times the picture (320 x 240 at 4:3), then full screen.
xdotool windowsize --sync "$window" 960 720
sleep 0.3
xdotool key F11
# The pad starts a game at 4.5 s and steers from 6 s to 7 s; then, in play, Q is Escape.
sleep 5.5
xdotool key q
wait "$program_pid"
status=$?
program_pid=
cat "$work/out"
[ "$status" -eq 0 ] || fail "the program ended with status $status"

echo "--- the keys the PC received"
grep -v '^wait\|^clock' "$work/keys.script"
received=$(grep -v '^wait\|^clock' "$work/keys.script" | tr '\n' ' ')
[ "$received" = "down Up up Up down Space up Space down Enter up Enter down Up up Up down Escape up Escape " ] ||
  fail "the PC received: $received"

# The device played the PC's sound at half its amplitude; the WAV file is the PC's own.
peaks=$(python3 - "$work/pc.wav" "$work/device.raw" <<'END'
import struct, sys
wav = open(sys.argv[1], 'rb').read()[44:]
device = open(sys.argv[2], 'rb').read()
peak = lambda data: max((abs(v) for (v,) in struct.iter_unpack('<h', data[:len(data) // 2 * 2])), default=0)
print(peak(wav), peak(device))
END
)
echo "peaks of the PC's sound and the device's: $peaks"
set -- $peaks
[ "$1" -gt 1000 ] || fail "the PC made no sound"
[ "$2" -ge $(($1 * 45 / 100)) ] && [ "$2" -le $(($1 * 55 / 100)) ] || fail "the device did not play at half volume"

echo "--- the settings file after the run"
cat "$settings"
expected='# The test'"'"'s own settings.
[window]
scale = 3   ; twice the picture
fullscreen = 1
[sound]
volume = 50
[keys]
W = Up
Escape = none
Q = Escape
F1 = W
F2 = Q
[gamepad]
X = Enter
A = Space'
[ "$(cat "$settings")" = "$expected" ] || fail "the window's settings were not written back as they should"
echo PASS
