# Sourced by the window tests, after they set `work` to their temporary folder: at the exit the
# program ($program_pid), the display and the folder go; fail says why and ends the test.
# start_virtual_display starts Xvfb on the first free display number and exports DISPLAY;
# false when it does not start. The window reads and writes its settings file in the folder.
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
XDG_CONFIG_HOME=$work/settings
export XDG_CONFIG_HOME
fail() { echo "FAIL: $*"; exit 1; }

start_virtual_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log"; return 1; }
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
}
