#!/usr/bin/env bash
# Runs one of the programs in the player's game folder: refreshes the game's data files there
# (never an existing high-score table) and starts the game with the factor of a Go.Bat found there.
set -euo pipefail
build=$(cd "$1" && pwd)
program=$2
game_dir=${GAME_DIR:-$HOME/.local/share/zanbrel}
if [ ! -x "$build/$program" ]; then
  echo "$program is not built yet: there is nothing to run."
  exit 1
fi
mkdir -p "$game_dir"
for file in "$build"/game/*; do
  [ -f "$file" ] || continue
  name=$(basename "$file")
  if [ "$name" = "Zanbrel.Hig" ] && ls "$game_dir" | grep -qix "zanbrel.hig"; then
    continue
  fi
  cp "$file" "$game_dir/$name"
done
cd "$game_dir"
arguments=()
if [ "$program" = "Zanbrel" ]; then
  batch=$(ls | grep -ix "go.bat" | head -n 1 || true)
  if [ -n "$batch" ]; then
    factor=$(tr -d '\r' < "$batch" | sed -n 's/^[Zz][Aa][Nn][Bb][Rr][Ee][Ll]\.[Ee][Xx][Ee] \([0-9][0-9.]*\)$/\1/p' | head -n 1)
    [ -n "$factor" ] && arguments=("$factor")
  fi
fi
exec "$build/$program" "${arguments[@]}"
