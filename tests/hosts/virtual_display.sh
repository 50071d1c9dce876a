# Sourced by the window tests, after they set `work` to their temporary folder: at the exit the
# program ($program_pid), the display and the folder go; fail says why and ends the test.
# start_virtual_display starts Xvfb on the first free display number and exports DISPLAY;
# false when it does not start. The window reads and writes its settings file in the folder,
# and what the system's libraries keep for a user (the OpenGL driver's shader cache) goes to a
# HOME and folders of the test's own there.
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
XDG_CONFIG_HOME=$work/settings
HOME=$work/home XDG_CACHE_HOME=$work/home/cache XDG_DATA_HOME=$work/home/data XDG_STATE_HOME=$work/home/state
mkdir -p "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
export XDG_CONFIG_HOME HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
fail() { echo "FAIL: $*"; exit 1; }
# skip says why the test cannot run here: exit status 77, and under CI (CI set) a failure, so
# that a green CI means the test ran; need_tools skips unless every tool named is installed.
skip() {
  if [ -n "${CI:-}" ]; then echo "FAIL: $* (a test may not be skipped under CI)"; exit 1; fi
  echo "SKIP: $*"
  exit 77
}
need_tools() {
  for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"; done
}
# wait_for_snap FILE: waits up to 30 s for the window run ($program_pid) to write the snap FILE,
# and fails with what the run said ($work/sdl.out) when it does not come.
wait_for_snap() {
  for _ in $(seq 300); do
    [ -s "$1" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$1" ] || { cat "$work/sdl.out"; fail "no snap ${1##*/} from the window run"; }
}

start_virtual_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log"; return 1; }
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
}
