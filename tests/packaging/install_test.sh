#!/bin/sh
# `cmake --install` into a staging root (DESTDIR) and into a prefix of the user's, as
# `make install PREFIX=~/.local` does: the whole tree is there and works, and an install or an
# upgrade over a player's game folder (~/.local/share/zanbrel, a folder under that prefix)
# leaves it as it was: the data go to share/games/zanbrel, and the launcher keeps the played
# high-score table when it refreshes the data there. `make uninstall` (the uninstall script)
# takes the install away again, and nothing of the player's or the user's with it.
# Usage: install_test.sh BUILD_FOLDER CHECKS_FOLDER UNINSTALL_SCRIPT
set -u
build=$1 checks=$2 uninstall=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-install.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
install_to() {  # install_to PREFIX [DESTDIR]
  DESTDIR=${2-} cmake --install "$build" --prefix "$1" >"$work/log" 2>&1 || { cat "$work/log"; fail "install to ${2-}$1"; }
}
# Every entry of a folder with its kind, size, contents and time.
inventory() { (cd "$1" && find . -printf '%p %y %s %T@\n' -type f -exec md5sum {} + | sort); }

install_to /usr "$work/stage"
"$checks/check_installed_tree.sh" "$work/stage" /usr || exit 1

# A player who has played: a table of their own (the shipped one with another name first), a
# Go.Bat and a level of their own in the game folder under the prefix.
home=$work/home
folder=$home/.local/share/zanbrel
mkdir -p "$folder"
{ printf '\007Marlowe'; tail -c +9 "$build/game/Zanbrel.Hig"; } >"$folder/Zanbrel.Hig"
cmp -s "$folder/Zanbrel.Hig" "$build/game/Zanbrel.Hig" && fail "the played table is the shipped one"
cp "$folder/Zanbrel.Hig" "$work/played.Hig"
printf '@Echo Off\r\nZanbrel.Exe 1.00\r\n' >"$folder/Go.Bat"
cp "$build/game/Zanb0001.Rel" "$folder/Zanb0025.Rel"
inventory "$folder" >"$work/before"

install_to "$home/.local"
"$checks/check_installed_tree.sh" "" "$home/.local" || exit 1
install_to "$home/.local"
inventory "$folder" >"$work/after"
cmp -s "$work/before" "$work/after" || { diff "$work/before" "$work/after"; fail "an install wrote into the player's game folder"; }

# The installed game started by the player, headless: the data are refreshed into the folder,
# the played table stays.
printf 'idle\npress Escape\n' >"$work/title.script"
HOME=$home PC_HOST=headless PC_SCRIPT=$work/title.script PC_TIMEOUT=600 \
  env -u XDG_DATA_HOME -u GAME_DIR "$home/.local/bin/zanbrel" >"$work/game.out" 2>&1 ||
  { cat "$work/game.out"; fail "the installed game"; }
cmp -s "$folder/Zanbrel.Hig" "$work/played.Hig" || fail "the launcher replaced the played table"
cmp -s "$folder/ZanbRel.SQU" "$home/.local/share/games/zanbrel/ZanbRel.SQU" || fail "the launcher did not copy the data"

# Uninstalled: no file of the install is left, and no folder of its own; the player's game
# folder, a file of the user's beside the desktop entry and what a link of the user's points to
# stay as they were.
echo "mine" >"$home/.local/share/applications/mine.desktop"
echo "linked" >"$work/linked"
rm "$home/.local/share/man/man6/zanbrel-speedset.6.gz"
ln -s "$work/linked" "$home/.local/share/man/man6/zanbrel-speedset.6.gz"
inventory "$folder" >"$work/before"
"$uninstall" "$build" "$home/.local" >"$work/log" 2>&1 || { cat "$work/log"; fail "uninstall"; }
grep -qx "uninstall: removed [0-9]* files from $home/.local" "$work/log" || { cat "$work/log"; fail "uninstall said no count"; }
inventory "$folder" >"$work/after"
cmp -s "$work/before" "$work/after" || { diff "$work/before" "$work/after"; fail "uninstall touched the player's game folder"; }
left=$(cd "$home/.local" && find . \( -type f -o -type l \) -printf '%P\n' | grep -v '^share/zanbrel/' | sort)
[ "$left" = "share/applications/mine.desktop" ] || fail "left after uninstall: $left"
grep -qx linked "$work/linked" || fail "uninstall wrote through a link"
for own in libexec/zanbrel share/games/zanbrel share/doc/zanbrel share/icons; do
  [ ! -e "$home/.local/$own" ] || fail "uninstall left $own"
done
# A staged install is uninstalled from its staging root; a relative prefix is refused.
DESTDIR=$work/stage "$uninstall" "$build" /usr >"$work/log" 2>&1 || { cat "$work/log"; fail "uninstall from DESTDIR"; }
[ -z "$(find "$work/stage" -type f)" ] || fail "files left in the staging root: $(find "$work/stage" -type f | head -3)"
"$uninstall" "$build" relative/prefix >"$work/log" 2>&1 && fail "a relative prefix was taken"
grep -qx 'uninstall: the prefix must be an absolute folder, not "relative/prefix"' "$work/log" || { cat "$work/log"; fail "no reason given"; }
echo PASS
