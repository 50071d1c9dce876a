#!/usr/bin/env bash
# The core in RetroArch itself (Debian's retroarch) on a virtual display, with a home and
# configuration of the test's own, all of it removed at the end:
# 1. RetroArch starts the core with no content and runs a fixed number of frames; its
#    screenshot is the title picture, pixel for pixel the frame of the same number that the
#    headless game shows.
# RetroArch's home, configuration and save folder, and the game folder in it, are the test's own.
# (RetroArch's own input movies are not replayed here: Debian's RetroArch 1.14 records every
# input twice in a movie, so a movie plays back other inputs than it recorded, for any core; and
# it refuses states of a core started without content, whatever the core offers.)
# Usage: retroarch_test.sh CORE CORE_INFO GAME GAME_DIR
set -u
core=$1 core_info=$2 game=$3 game_dir=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-retroarch-XXXXXX") || exit 1
source "$(dirname "$0")/../hosts/virtual_display.sh"
need_tools retroarch Xvfb compare identify dbus-run-session
start_virtual_display || fail "Xvfb did not start"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/saves" "$work/shots" "$work/info" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$core_info" "$work/info/"
# The title's sparkles follow the PC's clock: the same clock as the headless run's.
export PC_CLOCK=10:00:00.00
cat > "$work/retroarch.cfg" <<CONFIG
savefile_directory = "$work/saves"
savestate_directory = "$work/saves"
screenshot_directory = "$work/shots"
system_directory = "$work/saves"
core_options_path = "$work/options.cfg"
libretro_info_path = "$work/info"
global_core_options = "true"
config_save_on_exit = "false"
audio_driver = "null"
video_driver = "gl"
video_fullscreen = "false"
video_gpu_screenshot = "false"
vrr_runloop_enable = "true"
pause_nonactive = "false"
gamemode_enable = "false"
input_autodetect_enable = "false"
CONFIG
cat > "$work/options.cfg" <<OPTIONS
zanbrel_factor = "1.00"
zanbrel_speed = "100"
zanbrel_speedset = "off"
zanbrel_data = "refresh"
zanbrel_volume = "100"
OPTIONS

# retroarch [ARGUMENTS...]: in the background ($program_pid), its output in $work/retroarch.log.
# RetroArch's GameMode client needs a session bus: the run has one of its own.
retroarch_run() {
  echo "retroarch $*" >>"$work/retroarch.log"
  dbus-run-session -- retroarch --verbose --config="$work/retroarch.cfg" -L "$core" "$@" >>"$work/retroarch.log" 2>&1 &
  program_pid=$!
}
finish_run() {
  for _ in $(seq 600); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && { tail -20 "$work/retroarch.log"; fail "RetroArch ran on past its frames"; }
  wait "$program_pid"
  local status=$?
  program_pid=
  [ "$status" -eq 0 ] || { tail -20 "$work/retroarch.log"; fail "RetroArch ended with status $status"; }
}
# The number of pixels in which two pictures differ.
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1; }

# 1. The title picture after 300 frames: the core shows frame 301 then.
retroarch_run --max-frames=300 --max-frames-ss --max-frames-ss-path="$work/shots/title.png"
finish_run
[ -s "$work/shots/title.png" ] || fail "RetroArch took no screenshot"
[ -f "$work/saves/zanbrel/Zanbrel.Hig" ] || fail "no game folder in RetroArch's save folder"
mkdir -p "$work/headless" && cp "$game_dir"/* "$work/headless/"
printf 'clock 10:00:00.00\nwait 5s\nsnap end\n' > "$work/title.script"
(cd "$work/headless" && PC_HOST=headless PC_SCRIPT="$work/title.script" PC_FILMSNAP=301 PC_CAPTURE="$work/headless" \
  "$game" 1.00 > /dev/null 2>&1)
[ -s "$work/headless/frame-000301.png" ] || fail "the headless game kept no frame 301"
[ "$(identify -format '%wx%h' "$work/shots/title.png")" = 320x200 ] || fail "the screenshot is not 320 x 200"
title_pixels=$(differing_pixels "$work/shots/title.png" "$work/headless/frame-000301.png")
[ "$title_pixels" = 0 ] || fail "RetroArch's title picture differs from the headless game's frame 301 in $title_pixels pixels"

echo "RetroArch: the title picture as the core showed it"
