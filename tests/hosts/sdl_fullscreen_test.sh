#!/bin/sh
# Full screen on an X server without a window manager (a bare Xvfb): F11 makes the window cover
# the screen with the picture placed for it, and F11 again gives the window back its place and
# size, the picture in it; each time the window's pixels are the headless host's snap scaled
# four times (square pixels, nearest-neighbour), where the window really is.
# Usage: sdl_fullscreen_test.sh PROGRAM DATA_FOLDER SCRIPT
# Exit status 77 (skipped) when a tool is missing; under CI a failure.
set -u
program=$1 data=$2 script=$3
work=$(mktemp -d)
. "$(dirname "$0")/virtual_display.sh"
need_tools Xvfb import compare convert xdotool xwininfo
start_virtual_display || skip "Xvfb did not start"

mkdir "$work/sdl" "$work/headless"
cp -R "$data"/. "$work/sdl/" && cp -R "$data"/. "$work/headless/" || fail "cannot copy $data"
cp "$script" "$work/script"
(cd "$work/headless" && PC_HOST=headless PC_SCRIPT="$work/script" timeout 60 "$program" \
   >"$work/headless.out" 2>&1) || { cat "$work/headless.out"; fail "the headless run failed"; }
convert "$work/headless/title.png" -sample 400% "$work/expected.png"

(cd "$work/sdl" && PC_HOST=sdl PC_SCRIPT="$work/script" PC_SCALE=4 PC_ASPECT=1:1 PC_FILTER=nearest \
   PC_PAUSE=never SDL_AUDIODRIVER=dummy exec timeout 60 "$program" >"$work/sdl.out" 2>&1) &
program_pid=$!
wait_for_snap "$work/sdl/title.png"
cmp "$work/sdl/title.png" "$work/headless/title.png" || fail "the snap differs from the headless host's"

# The window's place on the display (X Y W H).
place() { xwininfo -name "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
  /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'; }
# The window's picture (W x H at X,Y on the display) against the expected pixels.
shows_snap() {
  import -window root -crop "$3x$4+$1+$2" +repage "$work/shown.png" || fail "no screenshot"
  different=$(compare -metric AE "$work/shown.png" "$work/expected.png" null: 2>&1)
  echo "$5: pixels unlike the headless snap: $different"
  [ "$different" = 0 ] || fail "$5: the window does not show the snap"
}
windowed=$(place Zanbrel)
echo "windowed: $windowed"
set -- $windowed
shows_snap "$1" "$2" 1280 800 windowed
xdotool key F11
sleep 1
full=$(place Zanbrel)
echo "full screen: $full"
[ "$full" = "0 0 1280 1024" ] || fail "full screen is not the whole screen: $full"
shows_snap 0 112 1280 800 "full screen"
xdotool key F11
sleep 1
back=$(place Zanbrel)
echo "back: $back"
[ "$back" = "$windowed" ] || fail "the window did not come back to $windowed: $back"
set -- $back
shows_snap "$1" "$2" 1280 800 "back"
wait "$program_pid"
status=$?
program_pid=
cat "$work/sdl.out"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS"
