#!/bin/sh
# Runs the game with a virtual gamepad, a focus loss and the Pause key (sdl_gamepad_main.cpp) in
# the SDL host on a virtual X display, with PC_PAUSE=focus or never: every check the program
# prints must be "ok", and with the focus pause the window's title says "paused" while the
# focus is away.
# Usage: sdl_gamepad_test.sh PROGRAM DATA_FOLDER focus|never
set -u
program=$1 data=$2 pause=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-gamepad.XXXXXX") || exit 1
. "$(dirname "$0")/../virtual_display.sh"

start_virtual_display || fail "Xvfb did not start"

mkdir "$work/game"
cp -R "$data"/. "$work/game/" || fail "cannot copy $data"
(cd "$work/game" && PC_HOST=sdl PC_PAUSE=$pause PC_CLOCK=12:00:00.00 SDL_AUDIODRIVER=dummy \
   exec timeout 60 "$program" >"$work/out" 2>&1) &
program_pid=$!
paused_title=no
while kill -0 "$program_pid" 2>/dev/null; do
  xwininfo -root -tree 2>/dev/null | grep -q '"Zanbrel (paused)"' && paused_title=yes
  sleep 0.1
done
wait "$program_pid"
status=$?
program_pid=
cat "$work/out"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q '^FAIL' "$work/out" && fail "a check failed"
checks=$(grep -c '^ok: ' "$work/out")
[ "$checks" -eq 8 ] || fail "$checks checks of 8 ran"
if [ "$pause" = focus ]; then
  [ "$paused_title" = yes ] || fail "the title never said paused"
else
  [ "$paused_title" = no ] || fail "the title said paused with PC_PAUSE=never"
fi
echo PASS
