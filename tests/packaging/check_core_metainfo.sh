#!/bin/sh
# Checks the libretro core's AppStream metadata: valid (appstreamcli, pedantic, no network), an
# add-on, and extending the component that Debian's retroarch package installs as RetroArch's
# own metadata, by its id there.
# Usage: check_core_metainfo.sh METAINFO   (exit status: 1 on any problem)
set -u
metainfo=$1
fail() { echo "FAIL: $*"; exit 1; }
appstreamcli validate --no-net --pedantic --explain "$metainfo" || fail "$metainfo does not validate"
grep -q '<component type="addon">' "$metainfo" || fail "$metainfo is not an add-on's"
retroarch=$(dpkg -L retroarch 2>/dev/null | grep -E '^/usr/share/metainfo/.*\.xml$' | head -n 1)
[ -n "$retroarch" ] && [ -f "$retroarch" ] || fail "no metadata of Debian's retroarch package"
id=$(sed -n 's:^ *<id>\(.*\)</id> *$:\1:p' "$retroarch" | head -n 1)
[ -n "$id" ] || fail "no component id in $retroarch"
extends=$(sed -n 's:^ *<extends>\(.*\)</extends> *$:\1:p' "$metainfo")
[ "$extends" = "$id" ] || fail "$metainfo extends '$extends', RetroArch's component is '$id' ($retroarch)"
echo "an add-on of $id"
