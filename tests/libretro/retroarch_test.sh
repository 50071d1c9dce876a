#!/usr/bin/env bash
# The core in RetroArch itself (Debian's retroarch) on a virtual display, with a home and
# configuration of the test's own, all of it removed at the end:
# 1. RetroArch starts the core with no content and runs a fixed number of frames; its
#    screenshot is the title picture, pixel for pixel the frame of the same number that the
#    headless game shows.
# 2. A state saved by RetroArch and loaded by it: the player presses Enter on the title (typed
#    into RetroArch's window), and RetroArch, asked through its network commands, saves a state
#    in the game; a fresh RetroArch loads it and runs on to a fixed number of frames. The state
#    is the game's journal (the Enter in it), and the screenshot at the end is, pixel for pixel,
#    the frame the headless game shows at that number given the journal's keys at their times.
#    RetroArch reads a core's .info, and so lets it save states, only for a core in its cores
#    folder (as the package installs it): the core is copied into one of the test's own.
# 3. An input recording (a movie) RetroArch makes of the player pressing Enter on the title
#    replays in RetroArch to the same picture after the same number of frames. Debian's
#    RetroArch 1.14 writes every input the core asks for twice into a movie and reads it once
#    on playback, so its own movie plays back twice as fast, for any core; the test replays the
#    movie with each doubled value taken once (a movie written once a value plays as it is).
# RetroArch's home, configuration and save folder, and the game folder in it, are the test's own.
# Usage: retroarch_test.sh CORE CORE_INFO GAME GAME_DIR
set -u
core=$1 core_info=$2 game=$3 game_dir=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-retroarch-XXXXXX") || exit 1
source "$(dirname "$0")/../hosts/virtual_display.sh"
need_tools retroarch Xvfb compare identify dbus-run-session xdotool python3
start_virtual_display || fail "Xvfb did not start"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/saves" "$work/shots" "$work/info" "$work/cores" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$core_info" "$work/info/"
cp "$core" "$work/cores/" && core=$work/cores/$(basename "$core")
# A free port for RetroArch's network commands.
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The title's sparkles follow the PC's clock: the same clock as the headless run's.
export PC_CLOCK=10:00:00.00
cat > "$work/retroarch.cfg" <<CONFIG
savefile_directory = "$work/saves"
savestate_directory = "$work/saves"
screenshot_directory = "$work/shots"
system_directory = "$work/saves"
core_options_path = "$work/options.cfg"
libretro_info_path = "$work/info"
libretro_directory = "$work/cores"
input_driver = "x"
network_cmd_enable = "true"
network_cmd_port = "$port"
savestate_file_compression = "false"
quit_press_twice = "false"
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

# RetroArch's network command COMMAND, sent to the run.
retroarch_command() {
  python3 -c 'import socket, sys; socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(sys.argv[1].encode(), ("127.0.0.1", int(sys.argv[2])))' "$1" "$port"
}
# Waits up to 30 s for a line of RetroArch's log that matches the pattern.
await_log() {
  for _ in $(seq 300); do grep -q -- "$1" "$work/retroarch.log" && return 0; kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  tail -20 "$work/retroarch.log"
  fail "RetroArch never said: $1"
}
# The player presses Enter in RetroArch's window, once it has been up for a while.
press_enter() {
  local window=
  for _ in $(seq 100); do window=$(xdotool search --name RetroArch 2>/dev/null | head -1); [ -n "$window" ] && break; sleep 0.1; done
  [ -n "$window" ] || fail "RetroArch showed no window"
  sleep 2
  xdotool windowfocus "$window"
  xdotool mousemove --window "$window" 100 100
  xdotool keydown Return && sleep 0.1 && xdotool keyup Return
}
# A state file's journal: the core's state inside RetroArch's container, from the journal's
# first line to the zeros after it.
state_journal() {
  python3 -c 'import sys; data = open(sys.argv[1], "rb").read(); start = data.find(b"zanbrel-journal ")
sys.stdout.write(data[start:data.index(b"\0", start)].decode() if start >= 0 else "")' "$1"
}

# 2. A state saved in the game, and loaded by a fresh RetroArch.
: >"$work/retroarch.log"
retroarch_run
await_log 'game folder'
press_enter
sleep 2
retroarch_command SAVE_STATE
await_log 'Saving state'
# RetroArch writes the state in the background: the whole of it, as its log said, is there first.
state_bytes=$(sed -n 's/.*Saving state ".*", \([0-9]*\) bytes.*/\1/p' "$work/retroarch.log" | tail -1)
for _ in $(seq 100); do [ "$(stat -c %s "$work/saves/Zanbrel.state" 2>/dev/null)" = "$state_bytes" ] && break; sleep 0.1; done
retroarch_command QUIT
finish_run
state_journal "$work/saves/Zanbrel.state" > "$work/saved.journal"
grep -q " 1C d " "$work/saved.journal" || fail "the state holds no Enter: the game never started in it"
saved_frame=$(awk '/^moment / {print $2}' "$work/saved.journal")
[ -n "$saved_frame" ] || fail "the state is no journal of the game: $(head -c 200 "$work/saves/Zanbrel.state" | tr -d '\000')"

: >"$work/retroarch.log"
retroarch_run --max-frames=450 --max-frames-ss --max-frames-ss-path="$work/shots/loaded.png"
await_log 'game folder'
sleep 1
retroarch_command LOAD_STATE
await_log 'state loaded'
finish_run
grep -q "state loaded: $saved_frame frames replayed" "$work/retroarch.log" || fail "RetroArch did not load the state of frame $saved_frame"
shown=$(sed -n 's/.*closed at frame \([0-9]*\).*/\1/p' "$work/retroarch.log" | tail -1)
[ -s "$work/shots/loaded.png" ] && [ -n "$shown" ] || fail "RetroArch took no screenshot after the load"
[ "$shown" -gt "$saved_frame" ] || fail "the game did not go on after the load (frame $shown)"
# The headless game given the journal's keys at their times, to the frame RetroArch showed.
python3 -c 'import sys
print("clock 10:00:00.00")
at = 0
for line in open(sys.argv[1]):
    words = line.split()
    if words[0] != "key":
        continue
    when, code = int(words[1]), int(words[2], 16)
    if when > at:
        print("wait %dns" % (when - at))
    at = when
    name = "Pause" if code == 0x200 else "#E0%02X" % (code & 0x7F) if code & 0x100 else "#%02X" % code
    print("down" if words[3] == "d" else "up", name)
print("wait 30s")' "$work/saved.journal" > "$work/loaded.script"
rm -rf "$work/headless" && mkdir -p "$work/headless" && cp "$game_dir"/* "$work/headless/"
(cd "$work/headless" && PC_HOST=headless PC_JOURNAL=off PC_SCRIPT="$work/loaded.script" PC_FILMSNAP="$shown" \
  PC_CAPTURE="$work/headless" "$game" 1.00 > /dev/null 2>&1)
frame_file=$work/headless/$(printf 'frame-%06d.png' "$shown")
[ -s "$frame_file" ] || fail "the headless game kept no frame $shown"
loaded_pixels=$(differing_pixels "$work/shots/loaded.png" "$frame_file")
[ "$loaded_pixels" = 0 ] || fail "after RetroArch loaded its state, frame $shown differs from the headless game's in $loaded_pixels pixels"

# 3. A movie of the player pressing Enter, recorded, then played back.
: >"$work/retroarch.log"
retroarch_run -R "$work/movie.bsv" --max-frames=450 --max-frames-ss --max-frames-ss-path="$work/shots/recorded.png"
await_log 'game folder'
press_enter
finish_run
[ -s "$work/shots/recorded.png" ] && [ -s "$work/movie.bsv" ] || fail "RetroArch recorded no movie"
[ "$(differing_pixels "$work/shots/recorded.png" "$work/shots/title.png")" != 0 ] || fail "the recorded run never left the title"
# The movie: a header of four 32-bit words (the last the size of the state after it), then
# the inputs, 16-bit each; the core asks for 16 a frame (its 14 buttons and the left stick's
# two axes).
python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read()
start = 16 + struct.unpack("<4I", data[:16])[3]
inputs = data[start:]
count, frames = len(inputs) // 2, int(sys.argv[3])
if count == 2 * 16 * frames:  # each value written twice
    inputs = b"".join(inputs[i:i + 2] for i in range(0, len(inputs), 4))
elif count != 16 * frames:
    sys.exit("the movie holds %d inputs for %d frames" % (count, frames))
open(sys.argv[2], "wb").write(data[:start] + inputs)' "$work/movie.bsv" "$work/replayed.bsv" 450 || fail "the movie is not one of the core's inputs"
: >"$work/retroarch.log"
retroarch_run -P "$work/replayed.bsv" --max-frames=450 --max-frames-ss --max-frames-ss-path="$work/shots/replayed.png"
finish_run
grep -q 'movie playback' "$work/retroarch.log" || fail "RetroArch did not play the movie back"
[ -s "$work/shots/replayed.png" ] || fail "RetroArch took no screenshot of the movie's playback"
replayed_pixels=$(differing_pixels "$work/shots/recorded.png" "$work/shots/replayed.png")
[ "$replayed_pixels" = 0 ] || fail "the movie's playback differs from its recording in $replayed_pixels pixels"

echo "RetroArch: the title picture as the core showed it; a state RetroArch saved in the game and loaded goes on to the headless game's frame $shown; a movie RetroArch recorded replays to the same picture"
