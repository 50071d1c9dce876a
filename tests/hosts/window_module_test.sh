#!/bin/sh
# The window host is a module the programs load when a window is wanted (binding every name it
# takes from the program at once): each program must load it and run in it (SDL's
# display-less driver: no screen needed); without it, asked for a window, it says why.
# Usage: window_module_test.sh MODULE GAME_FOLDER PROGRAM...  (the game, the speed utility)
set -u
module=$1 folder=$2
shift 2
problems=0
problem() { echo "FAIL: $*"; problems=$((problems + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-module-XXXXXX") || exit 1
# The player's own settings file is no part of the test.
export XDG_CONFIG_HOME="$work/settings"
trap 'rm -rf "$work"' EXIT

cp -R "$folder"/. "$work/"
for program in "$@"; do
  # The key that ends each program at its first screen.
  case $(basename "$program") in speedset) key=Enter ;; *) key=Escape ;; esac
  printf 'idle\npress %s\n' "$key" >"$work/script"
  said=$(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PC_HOST=sdl PC_VERBOSE=1 \
    PC_SCRIPT="$work/script" timeout 60 "$program" 2>&1)
  status=$?
  [ $status -eq 0 ] || problem "$(basename "$program") in the window host ended with $status: $said"
  echo "$said" | grep -q "^sdl: " || problem "$(basename "$program") did not say how it draws: $said"
done
# A program without its module beside it: asked for the window, it says why in one line.
mkdir "$work/alone" && cp "$1" "$work/alone/"
said=$(cd "$work" && SDL_VIDEODRIVER=dummy PC_HOST=sdl PC_SCRIPT="$work/script" timeout 60 "$work/alone/$(basename "$1")" 2>&1)
status=$?
[ $status -eq 125 ] || problem "without the module: status $status, not 125"
echo "$said" | grep -q "^PC_HOST: the window host could not be loaded: .*$(basename "$module")" ||
  problem "without the module: $said"
[ "$(echo "$said" | wc -l)" -eq 1 ] || problem "without the module, more than one line: $said"
exit $problems
