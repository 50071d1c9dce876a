#!/bin/sh
# The window host is a module the programs load when a window is wanted: every name it takes
# from the program must be one the program exports, and the program must load it and run in
# it (SDL's display-less driver: no screen needed).
# Usage: window_module_test.sh MODULE GAME_FOLDER PROGRAM...  (the game, the speed utility)
set -u
module=$1 folder=$2
shift 2
problems=0
problem() { echo "FAIL: $*"; problems=$((problems + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-module-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# Names without a library version are the program's own (the rest come from shared libraries).
nm -D --undefined-only "$module" | awk '$1 == "U" && $2 !~ /@/ && $2 !~ /^SDL_/ {print $2}' | sort -u >"$work/needed"
[ -s "$work/needed" ] || problem "the module takes nothing from the program: is it the window host?"
for program in "$@"; do
  nm -D --defined-only "$program" | awk '{print $NF}' | sort -u >"$work/exported"
  missing=$(comm -23 "$work/needed" "$work/exported")
  [ -z "$missing" ] || problem "$(basename "$program") does not export: $missing"
done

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
exit $problems
