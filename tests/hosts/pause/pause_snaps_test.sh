#!/bin/sh
# The Pause key holds the game with the PC's clock standing still: a headless run paused for
# two seconds of script time takes the same snaps after the pause as a run without it.
# Usage: pause_snaps_test.sh GAME DATA_FOLDER SCRIPT_FOLDER
set -u
game=$1 data=$2 scripts=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-pause.XXXXXX") || exit 1
# The player's own settings file is no part of the test.
export XDG_CONFIG_HOME="$work/settings"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
for run in with_pause without_pause; do
  mkdir "$work/$run"
  cp -R "$data"/. "$work/$run/" || fail "cannot copy $data"
  (cd "$work/$run" && PC_HOST=headless PC_SCRIPT="$scripts/$run.script" PC_TIMEOUT=60 "$game" >"$work/$run.out" 2>&1)
  [ $? -eq 124 ] || { cat "$work/$run.out"; fail "the $run run did not end at the end of its script"; }
done
for snap in before after1 after2; do
  cmp -s "$work/with_pause/$snap.png" "$work/without_pause/$snap.png" || fail "snap $snap differs"
done
cmp -s "$work/without_pause/before.png" "$work/without_pause/after1.png" && fail "the game did not go on"
echo PASS
