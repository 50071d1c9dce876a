#!/bin/bash
# A level maker's trial of one level, as the README gives it: `build/zanbrel --try LEVEL` says
# the solver's verdict first, then plays that level alone (the game's pictures are those of a
# folder holding only it), with the factor of the player's Go.Bat, in a folder of its own that
# is gone afterwards; the player's game folder and table stay as they were. A file that is no
# level is refused with the level compiler's reason. The README's steps for a level's route run as
# written: the solver's route replays in the trial's folder.
# Usage: try_level_test.sh BUILD_FOLDER LEVEL_FILE
set -u
build=$1 level=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-try-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export HOME=$work/home XDG_CONFIG_HOME=$work/settings XDG_DATA_HOME=$work/home/data
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$XDG_DATA_HOME/zanbrel"
player=$XDG_DATA_HOME/zanbrel
printf '@Echo Off\r\nZanbrel.Exe 1.37\r\n' >"$player/Go.Bat"
echo "the player's table" >"$player/Zanbrel.Hig"
inventory() { (cd "$1" && find . -printf '%p %y %s %T@\n' | sort); }
inventory "$player" >"$work/before"
printf 'clock 12:00:00.00\nidle\npress Enter\nwait 2s\nsnap play\npress Escape\n' >"$work/script"

(cd "$work" && PC_HOST=headless PC_SCRIPT="$work/script" PC_CAPTURE="$work" PC_TIMEOUT=120 \
   "$build/zanbrel" --try "$level" >"$work/out" 2>&1)
status=$?
cat "$work/out"
[ "$status" -eq 124 ] || fail "the trial ended with status $status, not at the end of its script"
[ "$(head -n 1 "$work/out")" = "zanbrel: the solver's verdict on ${level##*/}:" ] || fail "the verdict does not come first"
grep -qE "^level[0-9]+: solved" "$work/out" || fail "no verdict of the solver"
inventory "$player" >"$work/after"
cmp -s "$work/before" "$work/after" || { diff "$work/before" "$work/after"; fail "the trial touched the player's game folder"; }
[ -z "$(ls -A "$TMPDIR")" ] || fail "the trial left $(ls -A "$TMPDIR")"

# The same level alone in a folder of its own, with the same factor: the same picture.
mkdir "$work/alone"
for file in "$build"/game/*; do
  case ${file##*/} in Zanb[0-9][0-9][0-9][0-9].Rel) ;; *) cp "$file" "$work/alone/" ;; esac
done
"$build/tools/assetc/assetc" level "$level" "$work/alone/Zanb0001.Rel" || fail "cannot compile the level"
(cd "$work/alone" && PC_HOST=headless PC_SCRIPT="$work/script" PC_TIMEOUT=120 "$build/Zanbrel" 1.37 >/dev/null 2>&1)
cmp -s "$work/play.png" "$work/alone/play.png" || fail "the trial did not play that level with the player's factor"

# The README's steps for a level's route: the solver writes it, and the trial replays it to the
# level-complete screen, its last snap.
mkdir "$work/routes"
(cd "$work" && "$build/tools/solver/solver" --out routes "$level" >/dev/null 2>&1) || fail "the solver found no route"
name=${level##*/}
name=${name%.txt}
[ -f "$work/routes/$name.script" ] || fail "no route routes/$name.script"
(cd "$work" && PC_HOST=headless PC_SCRIPT=routes/$name.script PC_TIMEOUT=600 "$build/zanbrel" --try "$level" >/dev/null 2>&1)
[ -f "$work/$name.png" ] || fail "the route did not reach its last snap in the folder the trial started in"

# No level: the solver's reason, and nothing played or left.
printf 'not a level\n' >"$work/bad.txt"
(cd "$work" && PC_HOST=headless PC_SCRIPT="$work/script" "$build/zanbrel" --try bad.txt >"$work/out" 2>&1)
status=$?
cat "$work/out"
[ "$status" -eq 1 ] || fail "a file that is no level ended with status $status"
grep -q "bad.txt is no level the game can play" "$work/out" || fail "no line refuses the file"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the refused trial left $(ls -A "$TMPDIR")"
"$build/zanbrel" --try >/dev/null 2>&1
[ $? -eq 2 ] || fail "--try without a level is not refused with status 2"
echo PASS
