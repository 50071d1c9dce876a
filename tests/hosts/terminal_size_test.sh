#!/bin/sh
# The terminal host in a pseudo-terminal too small for the screen: one line asking for room
# and nothing of the screen until the terminal grows; at 24 lines the screen is shown without
# its top line (speedset's title), at 25 whole.
# Usage: terminal_size_test.sh SPEEDSET
set -u
speedset=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-terminal.XXXXXX") || exit 1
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
asked=$(offset 25 'Make the terminal at least 80 x 24 (now 70 x 20)')
question=$(offset 25 'Start Speed Check')
[ -n "$asked" ] || { cat -v "$work/out.25" | head -c 2000; fail "no line asking for a larger terminal"; }
[ -n "$question" ] || fail "the screen was not drawn once the terminal was large enough"
[ "$asked" -lt "$question" ] || fail "the screen was drawn before the terminal was large enough"
[ -n "$(offset 25 'ZANBREL speed setting program')" ] || fail "80 x 25 shows the title line"

run 24
[ -n "$(offset 24 'Start Speed Check')" ] || fail "80 x 24 shows the screen"
[ -n "$(offset 24 'Select YES to start the speed test')" ] || fail "80 x 24 shows the bottom line"
[ -z "$(offset 24 'ZANBREL speed setting program')" ] || fail "80 x 24 leaves the title line out"
echo PASS
