#!/bin/sh
# `cmake --install` into a staging root (DESTDIR) and into a prefix of the user's, as
# `make install PREFIX=...` does: the whole tree is there and works.
# Usage: install_test.sh BUILD_FOLDER CHECKS_FOLDER
set -u
build=$1 checks=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zanbrel-install.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/log" 2>&1 || { cat "$work/log"; echo "FAIL: install to DESTDIR"; exit 1; }
"$checks/check_installed_tree.sh" "$work/stage" /usr || exit 1
cmake --install "$build" --prefix "$work/home/.local" >"$work/log" 2>&1 || { cat "$work/log"; echo "FAIL: install to a prefix"; exit 1; }
"$checks/check_installed_tree.sh" "" "$work/home/.local" || exit 1
echo PASS
