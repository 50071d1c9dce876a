#!/bin/sh
# The game in the SDL host on native Wayland: a nested weston (its X11 backend, drawing with
# pixman, the kiosk shell that gives the window the whole output) inside a virtual X display.
# On each path asked for (PC_RENDER=gl, surface, or the default), the window must show the
# title exactly as the headless host's snap has it (full screen, square pixels, twice the size:
# no pointer over it), and the
# host must say which way it draws; with no OpenGL for Wayland (no EGL driver) the window cannot
# show anything, which is one line and exit status 69, not a blind run.
# Usage: sdl_wayland_test.sh PROGRAM DATA_FOLDER SCRIPT gl|surface|default
# Exit status 77 (skipped) when weston, Xvfb or ImageMagick is missing; under CI a failure.
set -u
program=$1 data=$2 script=$3 path=$4
work=$(mktemp -d)
. "$(dirname "$0")/virtual_display.sh"
need_tools Xvfb weston import compare convert
# weston's socket goes in a runtime folder of the test's own, short whatever the temporary
# folder's path: a socket's address holds at most 107 bytes.
runtime=$(mktemp -d /tmp/zanbrel-wayland.XXXXXX) || fail "no runtime folder for weston"
weston_pid=
trap '[ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null; rm -rf "$runtime"; cleanup' EXIT

start_virtual_display || skip "Xvfb did not start"
XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so \
  --socket=zanbrel-test --width=640 --height=400 --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$runtime/zanbrel-test" ] && break; sleep 0.1; done
[ -S "$runtime/zanbrel-test" ] || { cat "$work/weston.log"; fail "weston did not start"; }
output=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Weston Compositor.*/\1/p' | head -n 1)
[ -n "$output" ] || fail "no window of weston's output on the X display"

mkdir "$work/sdl" "$work/headless"
cp -R "$data"/. "$work/sdl/" && cp -R "$data"/. "$work/headless/" || fail "cannot copy $data"
cp "$script" "$work/script"
run_in_weston() {
  (cd "$work/sdl" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=zanbrel-test SDL_VIDEODRIVER=wayland \
     SDL_AUDIODRIVER=dummy PC_HOST=sdl PC_ASPECT=1:1 PC_FULLSCREEN=1 PC_VERBOSE=1 PC_SCRIPT="$work/script" \
     exec env "$@" timeout 60 "$program" >"$work/sdl.out" 2>&1)
}

case $path in
  gl) render=gl said="drawing through the accelerated renderer (PC_RENDER)" ;;
  surface) render=surface said="drawing through the accelerated renderer (no window surface on wayland)" ;;
  default) render= said="drawing through the accelerated renderer (no window surface on wayland)" ;;
  *) fail "no path $path" ;;
esac

run_in_weston PC_RENDER=$render &
program_pid=$!
wait_for_snap "$work/sdl/title.png"
sleep 0.5
import -window "$output" "$work/screen.png" || fail "no screenshot of weston's output"
wait "$program_pid"
status=$?
program_pid=
cat "$work/sdl.out"
[ "$status" -eq 0 ] || fail "the program ended with status $status in the window"
grep -qF "sdl: $said" "$work/sdl.out" || fail "the host did not say: $said"

(cd "$work/headless" && PC_HOST=headless PC_SCRIPT="$work/script" timeout 60 "$program" \
   >"$work/headless.out" 2>&1) || { cat "$work/headless.out"; fail "the headless run failed"; }
cmp "$work/sdl/title.png" "$work/headless/title.png" || fail "the snap differs from the headless host's"
convert "$work/headless/title.png" -sample 200% "$work/expected.png"
different=$(compare -metric AE "$work/screen.png" "$work/expected.png" null: 2>&1)
echo "pixels of the window unlike the headless snap: $different"
[ "$different" = 0 ] || fail "the window does not show the headless snap"

# No EGL driver: no way to the screen at all.
if [ "$path" = default ]; then
  run_in_weston __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json
  status=$?
  cat "$work/sdl.out"
  [ "$status" -eq 69 ] || fail "without EGL the program ended with status $status, not 69"
  [ "$(wc -l <"$work/sdl.out")" -eq 1 ] || fail "without EGL, not one line"
  grep -q "^sdl: the window cannot show anything: " "$work/sdl.out" || fail "without EGL, no reason given"
fi
echo "PASS"
