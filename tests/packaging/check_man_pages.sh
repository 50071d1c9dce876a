#!/bin/sh
# The man pages format without a warning (groff's -ww) and name their program in NAME.
# Usage: check_man_pages.sh PAGE...
set -u
status=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL: $page: $warnings"
    status=1
  fi
  name=$(basename "$page" .6)
  if ! LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^ *$name  *- "; then
    echo "FAIL: $page does not name $name in its NAME section"
    status=1
  fi
done
[ $status -eq 0 ] && echo PASS
exit $status
