#!/usr/bin/env bash
# `make uninstall PREFIX=…` (DESTDIR=… as for the install): takes away what `make install` put
# under that prefix. What an install puts there is asked of the build itself, by an install into
# a staging folder of its own, so the list is this build's whatever was installed last from it.
# Only files and links are removed (a link, never what it points to), and folders only where
# the install tree has them and they are left empty: the player's game folder and anything
# else of the user's stay.
# Usage: uninstall.sh BUILD_FOLDER PREFIX
set -u
build=$1 prefix=$2
root=${DESTDIR-}
fail() {
  echo "uninstall: $*" >&2
  exit 1
}
case $prefix in
  /*) ;;
  *) fail "the prefix must be an absolute folder, not \"$prefix\"" ;;
esac
[ -f "$build/cmake_install.cmake" ] || fail "$build is no build folder"
prefix=${prefix%/}
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-uninstall.XXXXXX") || fail "cannot make a staging folder"
stage=$work/stage
# The staging install writes the build's install manifest: the one of the last real install
# is put back.
manifest=$build/install_manifest.txt
kept=
if [ -f "$manifest" ]; then
  kept=$work/manifest
  cp -p -- "$manifest" "$kept" || fail "cannot keep $manifest"
fi
trap '[ -n "$kept" ] && mv -f -- "$kept" "$manifest"; rm -rf -- "$work"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; fail "cannot tell what an install puts under $prefix"; }

removed=0
while IFS= read -r staged; do
  path=$root${staged#"$stage"}
  if [ -L "$path" ] || [ -f "$path" ]; then
    rm -f -- "$path" || fail "cannot remove $path"
    removed=$((removed + 1))
  fi
done < <(find "$stage" \( -type f -o -type l \) | sort)
# The folders the install tree has, deepest first, where they are left empty; those right
# under the prefix (bin/, share/, libexec/) stay.
while IFS= read -r staged; do
  path=$root${staged#"$stage"}
  [ -d "$path" ] && [ ! -L "$path" ] && rmdir -- "$path" 2>/dev/null
done < <(find "$stage$prefix" -mindepth 2 -type d | sort -r)
echo "uninstall: removed $removed files from $root$prefix"
