#!/bin/sh
# The suite's end: its temporary folder and its HOME must be empty (a test that left something
# behind, or a program that wrote into its HOME, fails the run); the HOME then goes.
# Usage: left_empty.sh TEMP_FOLDER HOME_FOLDER
set -u
status=0
for folder in "$1" "$2"; do
  left=$(ls -A "$folder") || { status=1; continue; }
  [ -z "$left" ] && continue
  echo "left behind in $folder:"
  (cd "$folder" && find . -mindepth 1 | head -20)
  status=1
done
[ "$status" -eq 0 ] && rm -rf "$2"
exit "$status"
