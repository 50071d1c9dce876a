#!/bin/sh
# Runs a program in the SDL host on a virtual X display with a script, then checks that it
# ends with exit status 0, that its window (titled after the program) showed a picture, and
# that the script's snaps are the same as those of the headless host.
# Usage: sdl_window_test.sh PROGRAM TITLE SCRIPT DATA_FOLDER|- SNAP...
# Exit status 77 (skipped) when there is no Xvfb or ImageMagick to check with; under CI (CI set)
# that is a failure, so that a green CI means the test ran.
set -u
program=$1 title=$2 script=$3 data=$4
shift 4
work=$(mktemp -d)
. "$(dirname "$0")/virtual_display.sh"
need_tools Xvfb import identify xwininfo

# A display of our own, on the first free number.
start_virtual_display || skip "Xvfb did not start"

mkdir "$work/sdl" "$work/headless"
if [ "$data" != "-" ]; then
  cp -R "$data"/. "$work/sdl/" && cp -R "$data"/. "$work/headless/" || fail "cannot copy $data"
fi
cp "$script" "$work/script"
last_snap=
for snap in "$@"; do last_snap=$snap; done

# The window: real time, so the screenshot is taken while the last snap's picture is shown.
(cd "$work/sdl" && PC_HOST=sdl PC_SCRIPT="$work/script" SDL_AUDIODRIVER=dummy \
   exec timeout 60 "$program" >"$work/sdl.out" 2>&1) &
program_pid=$!
wait_for_snap "$work/sdl/$last_snap.png"
sleep 0.5
xwininfo -root -tree >"$work/windows.txt" 2>&1
import -window root "$work/screen.png" || fail "no screenshot of the display"
wait "$program_pid"
status=$?
program_pid=
cat "$work/sdl.out"
[ "$status" -eq 0 ] || fail "the program ended with status $status in the window"
grep -q "\"$title\"" "$work/windows.txt" || { cat "$work/windows.txt"; fail "no window titled $title"; }
brightest=$(identify -format "%[fx:maxima]" "$work/screen.png")
echo "brightest value on the display: $brightest"
[ "$brightest" != "0" ] || fail "the display stayed black"

# The same script headless gives the same snaps.
(cd "$work/headless" && PC_HOST=headless PC_SCRIPT="$work/script" timeout 60 "$program" \
   >"$work/headless.out" 2>&1) || { cat "$work/headless.out"; fail "the headless run failed"; }
for snap in "$@"; do
  cmp "$work/sdl/$snap.png" "$work/headless/$snap.png" || fail "snap $snap differs from the headless host"
done
echo "PASS"
