#!/bin/sh
# Checks a tree installed under ROOT with the prefix PREFIX, its commands in COMMANDS (bin for a
# prefix of the user's, games for the Debian package): every file there, the data in a folder
# of their own, the desktop entry and the metadata valid, icons of their sizes, the launcher
# answering --version.
# Usage: check_installed_tree.sh ROOT PREFIX [COMMANDS]   (exit status: 1 on any problem)
set -u
root=$1 prefix=$2 commands=${3:-bin}
tree=$root$prefix
problems=0
problem() { echo "FAIL: $*"; problems=$((problems + 1)); }

for file in $commands/zanbrel libexec/zanbrel/Zanbrel libexec/zanbrel/speedset libexec/zanbrel/go-bat; do
  [ -f "$tree/$file" ] && [ -x "$tree/$file" ] || problem "no program $prefix/$file"
done
[ -f "$tree/libexec/zanbrel/zanbrel-window.so" ] || problem "no window host $prefix/libexec/zanbrel/zanbrel-window.so"
[ "$(readlink "$tree/$commands/zanbrel-speedset")" = zanbrel ] || problem "$commands/zanbrel-speedset is not a link to zanbrel"
for file in Zanbrel.Hig ZanbRel.SQU ZanbRel.SGP CT-VOICE.DRV Zanb0001.Rel; do
  [ -f "$tree/share/games/zanbrel/$file" ] || problem "no data file share/games/zanbrel/$file"
done
for page in zanbrel zanbrel-speedset; do
  gzip -t "$tree/share/man/man6/$page.6.gz" 2>/dev/null || problem "no compressed man page $page(6)"
done
[ -f "$tree/share/doc/zanbrel/copyright" ] || problem "no copyright file"
gzip -t "$tree/share/doc/zanbrel/changelog.gz" 2>/dev/null || problem "no compressed changelog"
desktop=$tree/share/applications/org.zanbrel.zanbrel.desktop
metainfo=$tree/share/metainfo/org.zanbrel.zanbrel.metainfo.xml
desktop-file-validate "$desktop" || problem "the desktop entry does not validate"
appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null || problem "the metadata does not validate"
for size in 16 32 48 64 128 256; do
  icon=$tree/share/icons/hicolor/${size}x$size/apps/org.zanbrel.zanbrel.png
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  shape=$(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null | tr -s ' ')
  expected=" 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))"
  [ "$shape" = "$expected" ] || problem "icon $size x $size: missing or of another size ($shape)"
done
version=$("$tree/$commands/zanbrel" --version) || problem "zanbrel --version failed"
case $version in "zanbrel "[0-9]*) ;; *) problem "zanbrel --version says: $version" ;; esac
exit $((problems > 0))
