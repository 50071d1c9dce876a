#!/usr/bin/env bash
# `make play` / `make speedset`: runs a program of the build folder through the game's launcher,
# as the installed game runs: in the player's game folder (GAME_DIR, else
# $XDG_DATA_HOME/zanbrel, else ~/.local/share/zanbrel), with the data refreshed there (never
# the high-score table) and the factor of the Go.Bat found there.
set -euo pipefail
build=$(cd "$1" && pwd)
program=$2
launcher=$build/zanbrel
[ "$program" = speedset ] && launcher=$build/zanbrel-speedset
if [ ! -x "$build/$program" ] || [ ! -x "$launcher" ]; then
  echo "$program is not built yet: there is nothing to run."
  exit 1
fi
ZANBREL_PROGRAMS=$build ZANBREL_DATA=$build/game exec "$launcher"
