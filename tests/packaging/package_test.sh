#!/bin/sh
# The Debian package: built with CPack, its fields right, unpacked into a temporary root with
# dpkg -x, and its launcher run headless from there: the speed utility writes Go.Bat in the
# player's folder, then the game starts with that factor, shows its title and ends.
# Usage: package_test.sh BUILD_FOLDER CHECKS_FOLDER
set -u
build=$1 checks=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack --config CPackConfig.cmake -B "$work/out") >"$work/log" 2>&1 || { cat "$work/log"; fail "cpack"; }
package=$(ls "$work"/out/zanbrel_*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || { cat "$work/log"; fail "no package written"; }
echo "package: $(basename "$package"), $(wc -c <"$package") bytes"
dpkg-deb --field "$package" Package Version Architecture Section Depends >"$work/fields" || fail "dpkg-deb cannot read it"
cat "$work/fields"
grep -q '^Package: zanbrel$' "$work/fields" || fail "package name"
grep -q '^Section: games$' "$work/fields" || fail "section"
grep -q '^Depends:.*libsdl2' "$work/fields" || fail "no dependency on SDL"
dpkg-deb -c "$package" | grep -q ' \./usr/bin/zanbrel$' || fail "no /usr/bin/zanbrel in the package"
dpkg-deb -c "$package" | grep -E -v ' \./usr/(bin|libexec/zanbrel|share/(zanbrel|applications|metainfo|man/man6|icons|doc))(/|$)' |
  grep -v ' \./$\| \./usr/$\| \./usr/share/$\| \./usr/libexec/$\| \./usr/share/man/$' >"$work/stray"
[ -s "$work/stray" ] && { cat "$work/stray"; fail "the package holds files outside the game's places"; }

dpkg -x "$package" "$work/root" || fail "dpkg -x"
"$checks/check_installed_tree.sh" "$work/root" /usr || exit 1

# A player's first start, headless: no folder yet.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" PC_HOST=headless PC_TIMEOUT=600
unset GAME_DIR ZANBREL_PROGRAMS ZANBREL_DATA
printf 'idle\npress Enter\n' >"$work/speedset.script"
PC_SCRIPT="$work/speedset.script" "$work/root/usr/bin/zanbrel-speedset" >"$work/speedset.out" 2>&1 ||
  { cat "$work/speedset.out"; fail "the speed utility from the package"; }
folder=$XDG_DATA_HOME/zanbrel
grep -q '^Zanbrel.Exe [0-9]*\.[0-9][0-9]' "$folder/Go.Bat" || fail "no factor in $folder/Go.Bat"
printf 'idle\nsnap title\npress Escape\n' >"$work/game.script"
PC_SCRIPT="$work/game.script" PC_CAPTURE="$work" "$work/root/usr/bin/zanbrel" >"$work/game.out" 2>&1 ||
  { cat "$work/game.out"; fail "the game from the package"; }
[ -s "$work/title.png" ] || fail "the game showed no title"
grep -q 'ZANBREL' "$work/game.out" || { cat "$work/game.out"; fail "no credits at the end of the game"; }
for file in Zanbrel.Hig ZanbRel.SQU Zanb0001.Rel CT-VOICE.DRV; do
  [ -f "$folder/$file" ] || fail "no $file copied into the player's folder"
done
# A factor too large for the game's numbers in Go.Bat reaches the game, which refuses it:
# proof the factor is passed on.
printf '@Echo Off\r\nZanbrel.Exe 99999999999999999999999999999999999999999999999999\r\n' >"$folder/Go.Bat"
PC_SCRIPT="$work/game.script" PC_CAPTURE="$work" "$work/root/usr/bin/zanbrel" >"$work/bad.out" 2>&1
[ $? -eq 1 ] && grep -q 'Error with delay option' "$work/bad.out" ||
  { cat "$work/bad.out"; fail "the factor of Go.Bat did not reach the game"; }
echo PASS
