#!/bin/bash
# The installed launcher's rules, with stand-in programs that write down how they were
# started: the player's folder made and filled on first start, the speed utility first when
# there is no Go.Bat, the factor passed on, arguments passed through, the high-score table
# and planted links left alone, --help, --version and --settings, the PC_ paths taken from the
# folder the player started in, each line of a Go.Bat run as DOS would run it.
# Usage: launcher_test.sh LAUNCHER DATA_FOLDER GO_BAT_COMMAND
set -u
launcher=$1 data=$2 go_bat=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-launcher.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}

# The stand-ins: each logs "name: arguments" and its folder; the speed utility writes the
# Go.Bat held in $work/next.bat, if any.
mkdir "$work/programs" "$work/bin"
cat >"$work/programs/Zanbrel" <<'STUB'
#!/bin/sh
echo "Zanbrel:$*" >>"$LOG"; pwd >>"$LOG"
for name in PC_SCRIPT PC_RECORD PC_CAPTURE PC_AUDIO; do
  eval "value=\${$name-}"
  [ -n "$value" ] && echo "$name=$value" >>"$LOG"
done
exit 0
STUB
cat >"$work/programs/speedset" <<'STUB'
#!/bin/sh
echo "speedset:$*" >>"$LOG"; pwd >>"$LOG"
[ -f "$NEXT_BATCH" ] && cp "$NEXT_BATCH" Go.Bat
exit 0
STUB
chmod +x "$work/programs/"*
cp "$go_bat" "$work/programs/go-bat"
cp "$launcher" "$work/bin/zanbrel"
ln -s zanbrel "$work/bin/zanbrel-speedset"
export ZANBREL_PROGRAMS=$work/programs ZANBREL_DATA=$data LOG=$work/log NEXT_BATCH=$work/next.bat
export HOME=$work/home XDG_DATA_HOME=$work/home/data
unset GAME_DIR
folder=$XDG_DATA_HOME/zanbrel
run() { : >"$LOG"; "$@" >"$work/out" 2>&1; }
logged() { [ "$(cat "$LOG")" = "$1" ] || { echo "log was:"; cat "$LOG"; return 1; }; }

# --help and --version answer on standard output and start nothing.
run "$work/bin/zanbrel" --help
check "--help shows the usage" grep -q '^Usage: zanbrel ' "$work/out"
check "--help starts nothing" logged ""
run "$work/bin/zanbrel" --version
check "--version names the version" grep -qx 'zanbrel [0-9][0-9.]*' "$work/out"
run "$work/bin/zanbrel-speedset" --help
check "the speed utility's --help" grep -q '^Usage: zanbrel-speedset ' "$work/out"
run "$work/bin/zanbrel" --settings
check "--settings goes to the program alone" logged "Zanbrel:--settings
$(pwd)"
run "$work/bin/zanbrel" --fast
check "an unknown option is refused with status 2" test $? -eq 2
check "an unknown option starts nothing" logged ""
run "$work/bin/zanbrel" --settings 1.5
check "--settings with more is refused with status 2" test $? -eq 2
[ -e "$folder" ] && echo "FAIL: the options made the game folder" && failures=$((failures + 1))

# First start: the folder made, the data copied, the speed utility first, then the game with
# the factor of the Go.Bat it wrote.
printf '@Echo Off\r\nZanbrel.Exe 1.37\r\n' >"$work/next.bat"
run "$work/bin/zanbrel"
check "first start: speed utility, then the game with the factor" logged "speedset:
$folder
Zanbrel:1.37
$folder"
for file in "$data"/*; do
  check "first start copies ${file##*/}" cmp -s "$file" "$folder/${file##*/}"
done

# Later starts: no speed utility; the player's high-score table stays; a changed data file is
# refreshed; a planted link is replaced, not written through.
echo "my scores" >"$folder/Zanbrel.Hig"
echo "changed" >"$folder/Zanb0001.Rel"
echo "outside" >"$work/outside"
ln -sf "$work/outside" "$folder/ZanbRel.SQU"
run "$work/bin/zanbrel"
check "a later start runs the game alone with the factor" logged "Zanbrel:1.37
$folder"
check "the high-score table is kept" grep -qx "my scores" "$folder/Zanbrel.Hig"
run "$work/bin/zanbrel" --new
check "--new goes to the game before the factor" logged "Zanbrel:--new 1.37
$folder"
check "a changed level file is refreshed" cmp -s "$data/Zanb0001.Rel" "$folder/Zanb0001.Rel"
check "the file a planted link points to is untouched" grep -qx outside "$work/outside"
check "the planted link is replaced by the picture" test ! -L "$folder/ZanbRel.SQU"
check "no work files are left" test -z "$(ls -A "$folder" | grep '^\.zanbrel-')"

# Names match without regard to case, as the game opens its files: a GO.BAT counts, a
# ZANBREL.HIG is the table (and no second one appears beside it).
rm "$folder/Go.Bat" "$folder/Zanbrel.Hig"
printf '@echo off\r\nzanbrel.exe 2.50\r\n' >"$folder/GO.BAT"
echo "old scores" >"$folder/ZANBREL.HIG"
run "$work/bin/zanbrel"
check "GO.BAT gives the factor" logged "Zanbrel:2.50
$folder"
check "ZANBREL.HIG is kept" grep -qx "old scores" "$folder/ZANBREL.HIG"
check "no second high-score table" test ! -e "$folder/Zanbrel.Hig"

# Each line of Go.Bat that runs the game runs it, in order, with the words DOS would pass on;
# none of them is taken as shell code.
rm "$folder/GO.BAT"
while IFS='|' read -r text expected; do
  printf "$text" >"$folder/Go.Bat"
  run "$work/bin/zanbrel" </dev/null
  check "Go.Bat '$text' runs the game as DOS would" logged "$(printf '%b' "${expected//DIR/$folder}")"
done <<'LINES'
@Echo Off\r\nZanbrel.Exe 1.50 extra\r\n|Zanbrel:1.50 extra\nDIR
Zanbrel.Exe x\r\nZanbrel.Exe  2\r\n|Zanbrel:x\nDIR\nZanbrel:2\nDIR
@Echo Off\r\n|Zanbrel:\nDIR
Zanbrel.Exe $(touch pwned) `touch pwned` ;touch pwned\n|Zanbrel:$(touch pwned) `touch pwned` ;touch pwned\nDIR
LINES
check "no word of Go.Bat ran as a command" test ! -e "$folder/pwned"
rm "$folder/Go.Bat"
printf '@echo off\r\nzanbrel.exe 2.50\r\n' >"$folder/GO.BAT"

# The PC_ paths are the player's, from the folder they started in; absolute ones stay.
mkdir "$work/start"
(cd "$work/start" && PC_SCRIPT=my.script PC_CAPTURE=snaps/ PC_AUDIO=/tmp/a.wav PC_RECORD= run "$work/bin/zanbrel" 1.0)
check "relative PC_ paths are taken from the starting folder" logged "Zanbrel:1.0
$folder
PC_SCRIPT=$work/start/my.script
PC_CAPTURE=$work/start/snaps/
PC_AUDIO=/tmp/a.wav"

# Arguments are the game's own command line; no Go.Bat is read for them.
run "$work/bin/zanbrel" 0.75 extra
check "arguments go to the game" logged "Zanbrel:0.75 extra
$folder"
# The speed utility's own name runs it in the same folder.
rm "$work/next.bat"
run "$work/bin/zanbrel-speedset"
check "zanbrel-speedset runs the speed utility" logged "speedset:
$folder"

# A player who answers No writes no Go.Bat: the game starts without a factor.
rm "$folder/GO.BAT"
run "$work/bin/zanbrel"
check "without a Go.Bat after the speed utility the game has no factor" logged "speedset:
$folder
Zanbrel:
$folder"
check "a No says in one line that the game plays with the factor 1.00" test "$(grep -c 'no speed measured: the game plays with the factor 1.00' "$work/out")" -eq 1
run "$work/bin/zanbrel"
check "after a No the next start asks no more" logged "Zanbrel:
$folder"
check "a start that does not ask says nothing of it" test ! -s "$work/out"
rm "$folder/.zanbrel.no-speed-test"
# A planted link in the answer's place is never written through, and asks no more either.
ln -s "$work/planted" "$folder/.zanbrel.no-speed-test"
run "$work/bin/zanbrel"
check "a planted link as the answer's file asks no more" logged "Zanbrel:
$folder"
check "the planted link is not written through" test ! -e "$work/planted"
rm "$folder/.zanbrel.no-speed-test"
# A Go.Bat that is not a regular file is not read (a FIFO would never end).
mkfifo "$folder/Go.Bat"
run timeout 60 "$work/bin/zanbrel"
check "a FIFO as Go.Bat is passed over" logged "Zanbrel:
$folder"
rm "$folder/Go.Bat"

# XDG_DATA_HOME counts only when absolute; GAME_DIR names another folder.
printf '@Echo Off\r\nZanbrel.Exe 1.00\r\n' >"$work/next.bat"
XDG_DATA_HOME=relative run "$work/bin/zanbrel"
check "a relative XDG_DATA_HOME is passed over" test -f "$HOME/.local/share/zanbrel/Go.Bat"
GAME_DIR=$work/elsewhere run "$work/bin/zanbrel"
check "GAME_DIR names the folder" test -f "$work/elsewhere/Zanbrel.Hig"
# A relative GAME_DIR is the folder of that name in the current one, whatever CDPATH holds and
# even when it is "-" (which cd would take as the previous folder): the data goes where the
# programs run, and Go.Bat with it.
mkdir -p "$work/start" "$work/cdpath/rel" "$work/previous"
start=$(cd "$work/start" && pwd -P)
for name in rel -; do
  rm -f "$work/next.bat"
  (cd "$work/previous" && cd "$start" && CDPATH=$work/cdpath GAME_DIR=$name run "$work/bin/zanbrel-speedset")
  check "GAME_DIR=$name: the programs run in the folder the data went to" logged "speedset:
$start/$name"
  check "GAME_DIR=$name: the data is in that folder" test -f "$start/$name/Zanbrel.Hig"
done
check "CDPATH's folder of the same name is left alone" test -z "$(ls -A "$work/cdpath/rel")"
check "the previous folder is left alone" test -z "$(ls -A "$work/previous")"

# A copy cut short by a signal (SIGTERM, SIGHUP) leaves no work file; one cut short by SIGKILL leaves one that
# the next start removes, while a work file of a launcher still running stays. The stand-in
# cat holds each copy for a moment.
mkdir "$work/slow"
cat >"$work/slow/cat" <<'STUB'
#!/bin/sh
sleep 0.3
exec /bin/cat "$@"
STUB
chmod +x "$work/slow/cat"
copies=$work/copies
leftovers() { ls -A "$copies" 2>/dev/null | grep '^\.zanbrel-' | grep -v "^\.zanbrel-$$-"; }
for signal in TERM HUP KILL; do
  rm -rf "$copies"
  PATH=$work/slow:$PATH GAME_DIR=$copies "$work/bin/zanbrel" >/dev/null 2>&1 &
  launcher_pid=$!
  for _ in $(seq 100); do
    [ -n "$(leftovers)" ] && break
    sleep 0.05
  done
  check "SIG$signal: a copy was under way" test -n "$(leftovers)"
  kill -$signal $launcher_pid
  wait $launcher_pid
  if [ $signal = KILL ]; then
    check "SIGKILL leaves the copy's work file" test -n "$(leftovers)"
    # The copy's lock ends with the last process of the killed launcher (its cat).
    for stale in "$copies"/.zanbrel-*; do
      check "the killed launcher's lock ends" flock -w 10 "$stale" true
    done
    # A running launcher holds its copy locked.
    exec {own}<>"$copies/.zanbrel-$$-Zanb0001.Rel.ABCDEF"
    flock -n "$own"
    run env GAME_DIR=$copies "$work/bin/zanbrel"
    check "the next start removes the work file of a killed launcher" test -z "$(leftovers)"
    check "a running launcher's work file stays" test -e "$copies/.zanbrel-$$-Zanb0001.Rel.ABCDEF"
    exec {own}>&-
    rm -f "$copies/.zanbrel-$$-Zanb0001.Rel.ABCDEF"
  else
    check "SIG$signal: no work file is left" test -z "$(leftovers)"
  fi
done

# A launcher that cannot see the copying one (another PID namespace, as in a sandbox or a
# container, or another computer sharing the folder) leaves its copies alone: the copying one
# ends well, every file copied whole. The second one starts while a copy of the first is
# under way.
rm -rf "$copies"
as_root=
[ "$(id -u)" -eq 0 ] || as_root=-Ur
PATH=$work/slow:$PATH GAME_DIR=$copies "$work/bin/zanbrel" >"$work/first" 2>&1 &
launcher_pid=$!
unseen_starts=0
while kill -0 $launcher_pid 2>/dev/null; do
  if [ -n "$(leftovers)" ]; then
    GAME_DIR=$copies unshare $as_root -p -f --mount-proc "$work/bin/zanbrel" >/dev/null 2>&1
    unseen_starts=$((unseen_starts + 1))
  fi
  sleep 0.05
done
wait $launcher_pid
check "an unseen launcher: the copying one ends well" test $? -eq 0
# (Its speed test may measure nothing while the unseen one's runs beside it on a loaded machine:
# that line is the speed's, not a copy's.)
check "an unseen launcher: the copying one says nothing of a copy" test -z "$(grep -v -e 'first start' -e 'no speed measured' "$work/first")"
check "an unseen launcher started while a copy was under way" test $unseen_starts -ge 1
for file in "$data"/*; do
  check "an unseen launcher: ${file##*/} copied whole" cmp -s "$file" "$copies/${file##*/}"
done
check "an unseen launcher: no work file is left" test -z "$(leftovers)"
grep -v 'first start' "$work/first"

# A game folder that cannot be made is a clear error.
touch "$work/file"
GAME_DIR=$work/file/zanbrel run "$work/bin/zanbrel"
check "an impossible game folder fails" test $? -eq 1
check "an impossible game folder is named" grep -q "$work/file/zanbrel" "$work/out"

# The folder of the installed data is never taken for the game folder.
GAME_DIR=$data run "$work/bin/zanbrel"
check "the data's own folder as game folder fails" test $? -eq 1
check "the data's own folder as game folder starts nothing" logged ""

[ $failures -eq 0 ] && echo PASS
exit $failures
