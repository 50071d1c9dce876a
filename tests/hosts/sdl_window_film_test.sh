#!/bin/sh
# The film of a game played in the SDL host on a virtual X display is the film of the same
# script played headless: every frame the PC showed, at its virtual time, the same (the
# "frames" line of both films, hosts/common/film.h). The game folder's first level has nothing
# to clear, so the script plays the second on the way to the table.
# Usage: sdl_window_film_test.sh PROGRAM GAME_FOLDER SCRIPT
# Exit status 77 (skipped) when there is no Xvfb; under CI (CI set) that is a failure.
set -u
program=$1 data=$2 script=$3
work=$(mktemp -d)
. "$(dirname "$0")/virtual_display.sh"
need_tools Xvfb
start_virtual_display || skip "Xvfb did not start"

for host in sdl headless; do
  mkdir "$work/$host" && cp -R "$data"/. "$work/$host/" || fail "cannot copy $data"
  head -c 510 /dev/zero | tr '\0' '\1' >"$work/$host/Zanb0001.Rel"
  cp "$data/Zanb0001.Rel" "$work/$host/Zanb0002.Rel"
  find "$work/$host" -name 'Zanb00[0-9][0-9].Rel' ! -name Zanb0001.Rel ! -name Zanb0002.Rel -delete
done

(cd "$work/sdl" && PC_HOST=sdl PC_SCRIPT="$script" PC_FILM="$work/sdl.film" SDL_AUDIODRIVER=dummy \
   exec timeout 90 "$program" >"$work/sdl.out" 2>&1) &
program_pid=$!
wait "$program_pid"
status=$?
program_pid=
[ "$status" -eq 0 ] || { cat "$work/sdl.out"; fail "the program ended with status $status in the window"; }
(cd "$work/headless" && PC_HOST=headless PC_SCRIPT="$script" PC_FILM="$work/headless.film" \
   timeout 60 "$program" >"$work/headless.out" 2>&1) || { cat "$work/headless.out"; fail "the headless run failed"; }

window=$(grep '^frames ' "$work/sdl.film") headless=$(grep '^frames ' "$work/headless.film")
echo "window:   $window"
echo "headless: $headless"
[ -n "$headless" ] || fail "the headless run wrote no film"
if [ "$window" != "$headless" ]; then
  first=$(diff "$work/headless.film" "$work/sdl.film" | grep -m1 '^[<>] [0-9]')
  fail "the window's film is not the headless host's (first differing line: $first)"
fi
echo "PASS"
