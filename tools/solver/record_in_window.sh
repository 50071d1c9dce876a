#!/usr/bin/env bash
# Plays a whole game in the window, as a player would: the game runs in the SDL host on a
# virtual X display with PC_RECORD on, and the keys of a route (a script the solver wrote with
# --game) are typed into the window by xdotool at their moments in real time. The recording is
# then replayed headless, and its last screen must be the window's last screen, pixel for pixel.
# usage: record_in_window.sh BUILD_DIR ROUTE_SCRIPT OUT_SCRIPT
set -euo pipefail
build=$(cd "$1" && pwd) route=$(readlink -f "$2") out=$3
for tool in Xvfb xdotool import compare python3; do
  command -v "$tool" >/dev/null || { echo "record_in_window: $tool is not installed (scripts/setup.sh)"; exit 1; }
done
work=$(mktemp -d /tmp/zanbrel-window-XXXXXX)
xvfb_pid= game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/plan" "$work/window" "$work/replay"
for folder in plan window replay; do cp "$build"/game/* "$work/$folder/"; done
# 1. The route's moments from power-on: the headless game replays it and records every key.
(cd "$work/plan" && PC_HOST=headless PC_SCRIPT="$route" PC_RECORD="$work/timeline.script" "$build/Zanbrel" >/dev/null) || true
clock=$(sed -n 's/^clock //p' "$work/timeline.script" | head -1)
# 2. The window, on a display of our own.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
(cd "$work/window" && PC_HOST=sdl PC_SCALE=1 PC_CLOCK="$clock" PC_RECORD="$work/recorded.script" SDL_AUDIODRIVER=dummy \
   exec "$build/Zanbrel" >/dev/null 2>&1) &
game_pid=$!
# 3. The keys, at their moments: each Enter a little later than the route had it (a player
#    waits for the screen), and every key after it later by as much.
python3 - "$work/timeline.script" <<'PY'
# Keys go in through the X test extension (the library xdotool uses), a call each, so they
# arrive within a millisecond of their moment.
import ctypes, subprocess, sys, time
events, now = [], 0
for line in open(sys.argv[1]):
    words = line.split()
    if not words or words[0] in ('#', 'clock'):
        continue
    if words[0] == 'wait':
        value = words[1]
        now += int(value[:-2]) * (1000000 if value.endswith('ms') else 1)
    elif words[0] in ('down', 'up'):
        events.append((now, words[0] == 'down', words[1]))
x11 = ctypes.CDLL('libX11.so.6')
xtest = ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
names = {'Enter': b'Return', 'Up': b'Up', 'Down': b'Down', 'Left': b'Left', 'Right': b'Right'}
codes = {key: x11.XKeysymToKeycode(display, x11.XStringToKeysym(name)) for key, name in names.items()}
window = subprocess.run(['xdotool', 'search', '--sync', '--name', 'Zanbrel'], capture_output=True, text=True).stdout.split()[0]
subprocess.run(['xdotool', 'windowfocus', '--sync', window])
time.sleep(3)
start, shift = None, 0.0
for at, down, key in events:
    if key == 'Enter' and down:
        if start is None:
            start = time.monotonic() - at / 1e9
        shift += 0.4
    delay = start + at / 1e9 + shift - time.monotonic()
    if delay > 0:
        time.sleep(delay)
    xtest.XTestFakeKeyEvent(display, codes[key], 1 if down else 0, 0)
    x11.XFlush(display)
time.sleep(2.5)
PY
# 4. The window's last screen (F12 writes it), then the end of the run, which writes the recording.
xdotool key F12
sleep 1
kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=
shot=$(ls "$work"/window/Zanbrel*.png | head -1)
{
  echo "# A game played in the window (SDL host, real time) with the keys typed by xdotool from a"
  echo "# route of tools/solver, recorded with PC_RECORD by tools/solver/record_in_window.sh; the"
  echo "# last two lines, added after the recording, capture the screen the game ends on."
  cat "$work/recorded.script"
  echo "idle"
  echo "snap game"
} >"$out"
# 5. The recording replayed headless ends on the same screen.
(cd "$work/replay" && PC_HOST=headless PC_SCRIPT="$(readlink -f "$out")" "$build/Zanbrel" >/dev/null) || true
differing=$(compare -metric AE "PNG24:$work/replay/game.png" "PNG24:$shot" null: 2>&1 || true)
echo "record_in_window: $(grep -c '^down' "$out") key presses recorded; pixels differing between the window's last screen and the headless replay: $differing"
cp "$shot" "${out%.script}-window.png"
cp "$work/replay/game.png" "${out%.script}-replay.png"
[ "$differing" = "0" ]
