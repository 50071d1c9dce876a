#!/bin/sh
# The window's own keys and what it draws of its own, never into the PC's picture. F12's
# screenshot is the picture at 4:3, 1280 x 960 for the title screen, whatever the window's
# size. Minus and plus (on the keypad too) turn the volume down and up by tens, said in the
# title and kept in the settings file. The pause sign: the Pause key held the game, and the window draws its sign (two
# light bars on a dark square in the middle of the picture) over the PC's picture; the next key
# ends the hold and the sign is gone, the picture as it was.
# Usage: sdl_window_drawings_test.sh GAME DATA_FOLDER
set -u
program=$1 data=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-drawings.XXXXXX") || exit 1
. "$(dirname "$0")/virtual_display.sh"
need_tools Xvfb import convert identify xdotool
start_virtual_display || skip "Xvfb did not start"

mkdir "$work/sdl"
cp -R "$data"/. "$work/sdl/" || fail "cannot copy $data"
# The title screen, once it has faded in; the keys then come from the window.
printf 'wait 3s\nsnap before\n' >"$work/script"
(cd "$work/sdl" && PC_HOST=sdl PC_SCRIPT="$work/script" PC_SCALE=2 SDL_AUDIODRIVER=dummy \
   exec timeout 60 "$program" >"$work/sdl.out" 2>&1) &
program_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Zanbrel$' | head -1)
[ -n "$window" ] || fail "no window"
wait_for_snap "$work/sdl/before.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The window is 640 x 480 (twice the picture at 4:3): the sign's square is 80 pixels wide in
# its middle, its first bar 16 pixels wide from 16 pixels in.
side=80
bar_x=$((X + (WIDTH - side) / 2 + side / 5 + side / 10))
middle_y=$((Y + HEIGHT / 2))
gap_x=$((X + WIDTH / 2))
pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p'; }
picture() { convert "$1" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -depth 8 rgb:"$2"; }

sleep 0.3
xdotool key F12
import -window root "$work/running.png" || fail "no screenshot"
xdotool key Pause
sleep 1
import -window root "$work/held.png" || fail "no screenshot"
xdotool key x
sleep 0.5
import -window root "$work/going.png" || fail "no screenshot"
xdotool key minus minus KP_Subtract equal
sleep 0.3
title=$(xdotool getwindowname "$window")
xdotool key KP_Add
sleep 0.3
xdotool key Escape
wait "$program_pid"
status=$?
program_pid=
cat "$work/sdl.out"
[ "$status" -eq 0 ] || fail "the game ended with status $status"

[ -f "$work/sdl/Zanbrel-001.png" ] || fail "F12 wrote no screenshot"
size=$(identify -format '%wx%h' "$work/sdl/Zanbrel-001.png")
[ "$size" = 1280x960 ] || fail "the screenshot is $size, not 1280x960"
[ "$title" = "Zanbrel (volume 80 %)" ] || fail "the title after the volume keys: $title"
grep -qx 'volume = 90' "$XDG_CONFIG_HOME/zanbrel/zanbrel.conf" || { cat "$XDG_CONFIG_HOME/zanbrel/zanbrel.conf"; fail "the volume was not kept"; }
echo "bar: $(pixel "$work/held.png" $bar_x $middle_y), between the bars: $(pixel "$work/held.png" $gap_x $middle_y)"
[ "$(pixel "$work/held.png" $bar_x $middle_y)" = F0F0F0 ] || fail "no light bar of the sign while held"
[ "$(pixel "$work/held.png" $gap_x $middle_y)" != F0F0F0 ] || fail "the sign has no gap between its bars"
picture "$work/running.png" "$work/running.rgb"
picture "$work/going.png" "$work/going.rgb"
cmp -s "$work/running.rgb" "$work/going.rgb" || fail "the picture after the hold is not the one before it"
echo PASS
