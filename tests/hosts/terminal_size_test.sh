#!/bin/sh
# The terminal host in a pseudo-terminal too small for the screen: one line asking for room
# and nothing of the screen until the terminal grows to 80 x 25, then the whole screen; a
# terminal of 80 x 24 is asked to grow too, so that no line of the screen is lost. The speed
# test run to its end leaves one line after the terminal is given back: the factor it wrote,
# and nothing after it.
# Usage: terminal_size_test.sh SPEEDSET
set -u
speedset=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-terminal.XXXXXX") || exit 1
# The player's own settings file is no part of the test.
export XDG_CONFIG_HOME="$work/settings"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run ROWS: starts at 70 x 20, grows to 80 x ROWS after a second, is stopped a second later.
run() {
  (cd "$work" && unset DISPLAY WAYLAND_DISPLAY && PC_HOST=terminal SPEEDSET=$speedset ROWS=$1 \
     timeout 30 script -qec 'stty rows 20 cols 70
       (sleep 1; stty rows $ROWS cols 80 </dev/tty; kill -WINCH $$; sleep 1; kill -TERM $$) &
       exec "$SPEEDSET"' /dev/null </dev/null >"$work/out.$1" 2>&1)
  tr -d '\033' <"$work/out.$1" >"$work/text.$1"
}
offset() { grep -a -b -o "$2" "$work/text.$1" | head -n 1 | cut -d: -f1; }

run 25
asked=$(offset 25 'Make the terminal at least 80 x 25 (now 70 x 20)')
question=$(offset 25 'Start Speed Check')
[ -n "$asked" ] || { cat -v "$work/out.25" | head -c 2000; fail "no line asking for a larger terminal"; }
[ -n "$question" ] || fail "the screen was not drawn once the terminal was large enough"
[ "$asked" -lt "$question" ] || fail "the screen was drawn before the terminal was large enough"
[ -n "$(offset 25 'ZANBREL speed setting program')" ] || fail "80 x 25 shows the title line"
[ -n "$(offset 25 'Select YES to start the speed test')" ] || fail "80 x 25 shows the bottom line"

run 24
[ -n "$(offset 24 'Make the terminal at least 80 x 25 (now 80 x 24)')" ] || fail "80 x 24 is not asked to grow"
[ -z "$(offset 24 'Start Speed Check')" ] || fail "80 x 24 shows the screen without a line of it"
# Yes to the question, on a PC eight times as fast: the test and its results take some 8 s.
mkfifo "$work/keys"
# The host is left to the program's choice, as a player's start leaves it: the terminal, since
# there is no display.
(cd "$work" && unset DISPLAY WAYLAND_DISPLAY PC_HOST && PC_CPU=8 SPEEDSET=$speedset \
   exec timeout 60 script -qec 'stty rows 25 cols 80; exec "$SPEEDSET"' /dev/null <"$work/keys" >"$work/out.test" 2>&1) &
exec 4>"$work/keys"
sleep 1
printf '\r' >&4
wait $!
exec 4>&-
tr -d '\033' <"$work/out.test" >"$work/text.test"
factor=$(sed -n 's/^Zanbrel.Exe \([0-9.]*\)\r$/\1/p' "$work/Go.Bat")
[ -n "$factor" ] || fail "no Go.Bat written"
tail -c 300 "$work/out.test" | tr -d '\r' | cat -v
restored=$(offset test '1049l')
said=$(offset test "speedset wrote Go.Bat: the game starts with the factor $factor.")
[ -n "$said" ] || fail "no line gives the factor written"
[ "$restored" -lt "$said" ] || fail "the factor's line came before the terminal was given back"
# That line is the run's last word: no hint about the display follows a full run.
after=$(tr -d '\r' <"$work/text.test" | sed -n '/\[?1049l/,$p' | sed '1s/.*\[?1049l//')
[ "$after" = "speedset wrote Go.Bat: the game starts with the factor $factor." ] ||
  fail "after the terminal was given back: $after"
echo PASS
