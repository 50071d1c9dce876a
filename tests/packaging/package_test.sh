#!/bin/sh
# The Debian packages, the game's and the libretro core's: built twice by build_package.sh from
# two copies of the sources in folders of different names, one after the other, with other file
# times, umask, time zone and locale, and each must be the same bytes both times; lintian finds
# nothing to say of either; the game's files lie where Debian lays out a game, with the hardening
# in the programs; unpacked into a temporary root with dpkg -x, its launcher runs headless from
# there: the speed utility writes Go.Bat in the player's folder, then the game starts with that
# factor, shows its title and ends. The core's package holds exactly the core where Debian's
# RetroArch looks for cores, its .info where it looks for their descriptions (and the core
# opened from there says what its .info says), valid metadata as an add-on of RetroArch, and the
# copyright file and changelog; the core has the hardening of the programs.
# Usage: package_test.sh SOURCE_FOLDER CHECKS_FOLDER
set -u
source=$1 checks=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The sources as a clone has them (tracked and new files, nothing the build made), and the
# time of their last commit, which a clone's build takes.
copy_sources() {
  mkdir -p "$1"
  (cd "$source" && git ls-files -z -c -o --exclude-standard | tar --null --ignore-failed-read -T - -cf -) |
    tar -xf - -C "$1" || fail "cannot copy the sources to $1"
}
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct) || fail "no commit in $source"
export SOURCE_DATE_EPOCH
copy_sources "$work/a/src"
copy_sources "$work/second-clone-in-a-longer-folder/zanbrel"
find "$work/second-clone-in-a-longer-folder/zanbrel" -exec touch -h -d '2001-02-03 04:05:06' {} +
(umask 022; TZ=UTC LC_ALL=C "$source/packaging/build_package.sh" \
  "$work/a/src" "$work/a/build" "$work/a/out") >"$work/log" 2>&1 || { cat "$work/log"; fail "first build"; }
(umask 002; TZ=Pacific/Auckland LC_ALL=C.UTF-8 "$source/packaging/build_package.sh" \
  "$work/second-clone-in-a-longer-folder/zanbrel" "$work/second-clone-in-a-longer-folder/b" \
  "$work/second-clone-in-a-longer-folder/out") >"$work/log" 2>&1 || { cat "$work/log"; fail "second build"; }
package=$(ls "$work"/a/out/zanbrel_*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || fail "no package written"
core_package=$(ls "$work"/a/out/libretro-zanbrel_*.deb 2>/dev/null | head -n 1)
[ -n "$core_package" ] || fail "no package of the libretro core written"
for deb in "$package" "$core_package"; do
  second=$work/second-clone-in-a-longer-folder/out/${deb##*/}
  echo "package: ${deb##*/}, $(wc -c <"$deb") bytes"
  if ! cmp "$deb" "$second"; then
    for one in "$deb" "$second"; do ar tv "$one"; dpkg-deb -c "$one" | md5sum; done
    rm -rf "$work/one" "$work/two"
    dpkg -x "$deb" "$work/one" && dpkg -x "$second" "$work/two" && diff -r "$work/one" "$work/two" | head
    fail "two builds of the same sources differ in ${deb##*/}"
  fi
done
[ "$(ls "$work/a/out" | grep -c '\.deb$')" -eq 2 ] || { ls "$work/a/out"; fail "other packages than the two"; }

# lintian: no error, no warning and nothing else it shows (its own notes on running as root are
# no finding), its work files in the test's folder.
mkdir "$work/lintian-temp"
TMPDIR=$work/lintian-temp lintian --fail-on error,warning --tag-display-limit 0 "$package" "$core_package" \
  >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian"; }
grep -q -E '^[A-Z]: (zanbrel|libretro-zanbrel)' "$work/lintian" && { cat "$work/lintian"; fail "lintian"; }

dpkg-deb --field "$package" Package Section Depends Maintainer >"$work/fields" || fail "dpkg-deb cannot read it"
cat "$work/fields"
grep -q '^Package: zanbrel$' "$work/fields" || fail "package name"
grep -q '^Section: games$' "$work/fields" || fail "section"
grep -q '^Depends:.*libsdl2' "$work/fields" || fail "no dependency on SDL"

# Debian's layout for games: the commands in usr/games, the programs in usr/libexec/zanbrel,
# the data in usr/share/games/zanbrel, and the desktop's and documentation's own places.
dpkg-deb -c "$package" | sed 's/.* \.\//\//; s/ -> .*//' >"$work/files"
grep -E -v '^/usr/(games/(zanbrel|zanbrel-speedset)|libexec/zanbrel/.*|share/games/zanbrel/.*|share/(applications|metainfo|man/man6|doc/zanbrel|icons/hicolor)/.*)$' "$work/files" |
  grep -v -x -e '/' -e '/usr/' -e '/usr/games/' -e '/usr/libexec/' -e '/usr/share/' -e '/usr/share/games/' -e '/usr/share/man/' -e '/usr/share/doc/' -e '/usr/share/icons/' \
  >"$work/stray"
[ -s "$work/stray" ] && { cat "$work/stray"; fail "the package holds files outside a game's places"; }

# The core's package as Debian's own cores are made: named libretro-<core>, among the games,
# from the game's source and version, for RetroArch or another libretro frontend.
dpkg-deb --field "$core_package" Package Source Version Section Depends >"$work/core-fields" ||
  fail "dpkg-deb cannot read the core's package"
cat "$work/core-fields"
grep -q '^Package: libretro-zanbrel$' "$work/core-fields" || fail "the core's package name"
grep -q '^Source: zanbrel$' "$work/core-fields" || fail "the core's package names not the game's source"
[ "$(dpkg-deb --field "$core_package" Version)" = "$(dpkg-deb --field "$package" Version)" ] ||
  fail "the core's package is not of the game's version"
grep -q '^Section: games$' "$work/core-fields" || fail "the core's section"
grep -q '^Depends: retroarch | libretro-frontend, .*libc6' "$work/core-fields" || fail "the core's dependencies"
# Exactly its files, where Debian's RetroArch looks for cores and their descriptions.
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH) || fail "no multiarch triplet"
cores=/usr/lib/$triplet/libretro infos=/usr/share/libretro/info
if [ -f /etc/retroarch.cfg ]; then
  grep -q "^libretro_directory = \"$cores/\"" /etc/retroarch.cfg || fail "RetroArch looks for cores elsewhere than $cores"
  grep -q "^libretro_info_path = \"$infos/\"" /etc/retroarch.cfg || fail "RetroArch looks for core infos elsewhere than $infos"
fi
dpkg-deb -c "$core_package" | sed 's/.* \.\//\//; s/ -> .*//' | grep -v -x '/' | sort >"$work/core-files"
sort >"$work/core-expected" <<EOF
/usr/
/usr/lib/
/usr/lib/$triplet/
$cores/
$cores/zanbrel_libretro.so
/usr/share/
/usr/share/doc/
/usr/share/doc/libretro-zanbrel/
/usr/share/doc/libretro-zanbrel/changelog.gz
/usr/share/doc/libretro-zanbrel/copyright
/usr/share/libretro/
$infos/
$infos/zanbrel_libretro.info
/usr/share/metainfo/
/usr/share/metainfo/org.zanbrel.zanbrel_libretro.metainfo.xml
EOF
diff "$work/core-expected" "$work/core-files" || fail "the core's package holds other files than its own"
dpkg -x "$core_package" "$work/core-root" || fail "dpkg -x of the core's package"
core=$work/core-root$cores/zanbrel_libretro.so
[ "$(stat -c %a "$core")" = 644 ] || fail "the core is not rw-r--r--"
readelf -lW "$core" | grep -q GNU_RELRO || fail "the core: no relro"
readelf -dW "$core" | grep -q 'FLAGS.*BIND_NOW' || fail "the core: not bound now"
readelf -SW "$core" | grep -q -e '\.comment' -e '\.debug_' -e '\.symtab' && fail "the core: not stripped of notes and symbols"
symbols=$(readelf --dyn-syms -W "$core")
echo "$symbols" | grep -q '__stack_chk_fail' || fail "the core: no stack protector"
echo "$symbols" | grep -q '__[a-z]*_chk@' || fail "the core: no fortified calls"
echo "$symbols" | grep -v ' UND ' | grep -E ' (GLOBAL|WEAK) ' | grep -v -E ' retro_[a-z_]+$' &&
  fail "the core exports more than the libretro interface"
/usr/bin/python3 "$checks/check_core_info.py" "$work/core-root$infos/zanbrel_libretro.info" "$core" ||
  fail "the core's .info"
"$checks/check_core_metainfo.sh" "$work/core-root/usr/share/metainfo/org.zanbrel.zanbrel_libretro.metainfo.xml" ||
  fail "the core's metadata"

dpkg -x "$package" "$work/root" || fail "dpkg -x"
for file in copyright changelog.gz; do
  cmp "$work/root/usr/share/doc/zanbrel/$file" "$work/core-root/usr/share/doc/libretro-zanbrel/$file" ||
    fail "the core's $file is not the game's"
done
"$checks/check_installed_tree.sh" "$work/root" /usr games || exit 1
# The programs as Debian's hardening flags build them: relro and now, the stack protector and
# fortified calls; stripped, with no compiler notes.
for program in Zanbrel speedset go-bat zanbrel-window.so; do
  file=$work/root/usr/libexec/zanbrel/$program
  readelf -lW "$file" | grep -q GNU_RELRO || fail "$program: no relro"
  readelf -dW "$file" | grep -q 'FLAGS.*BIND_NOW' || fail "$program: not bound now"
  readelf -SW "$file" | grep -q -e '\.comment' -e '\.debug_' -e '\.symtab' && fail "$program: not stripped of notes and symbols"
done
for program in Zanbrel speedset; do
  symbols=$(readelf --dyn-syms -W "$work/root/usr/libexec/zanbrel/$program")
  echo "$symbols" | grep -q '__stack_chk_fail' || fail "$program: no stack protector"
  echo "$symbols" | grep -q '__[a-z]*_chk@' || fail "$program: no fortified calls"
done

# A player's first start, headless: no folder yet.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" PC_HOST=headless PC_TIMEOUT=600
unset GAME_DIR ZANBREL_PROGRAMS ZANBREL_DATA
printf 'idle\npress Enter\n' >"$work/speedset.script"
PC_SCRIPT="$work/speedset.script" "$work/root/usr/games/zanbrel-speedset" >"$work/speedset.out" 2>&1 ||
  { cat "$work/speedset.out"; fail "the speed utility from the package"; }
folder=$XDG_DATA_HOME/zanbrel
grep -q '^Zanbrel.Exe [0-9]*\.[0-9][0-9]' "$folder/Go.Bat" || fail "no factor in $folder/Go.Bat"
printf 'idle\nsnap title\npress Escape\n' >"$work/game.script"
PC_SCRIPT="$work/game.script" PC_CAPTURE="$work" "$work/root/usr/games/zanbrel" >"$work/game.out" 2>&1 ||
  { cat "$work/game.out"; fail "the game from the package"; }
[ -s "$work/title.png" ] || fail "the game showed no title"
grep -q 'ZANBREL' "$work/game.out" || { cat "$work/game.out"; fail "no credits at the end of the game"; }
for file in Zanbrel.Hig ZanbRel.SQU Zanb0001.Rel CT-VOICE.DRV; do
  [ -f "$folder/$file" ] || fail "no $file copied into the player's folder"
done
# A factor too large for the game's numbers in Go.Bat reaches the game, which refuses it:
# proof the factor is passed on.
printf '@Echo Off\r\nZanbrel.Exe 99999999999999999999999999999999999999999999999999\r\n' >"$folder/Go.Bat"
PC_SCRIPT="$work/game.script" PC_CAPTURE="$work" "$work/root/usr/games/zanbrel" >"$work/bad.out" 2>&1
[ $? -eq 1 ] && grep -q 'Error with delay option' "$work/bad.out" ||
  { cat "$work/bad.out"; fail "the factor of Go.Bat did not reach the game"; }
echo PASS
