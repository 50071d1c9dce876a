#!/usr/bin/env bash
# Runs every fuzz target of the build folder at once, each for the given seconds on a copy of
# its seed corpus, and prints a line of figures per target. Fails when any target found
# something (its crash input is left in fuzz-findings/<name>/).
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-300}
source_dir=$(cd "$(dirname "$0")" && pwd)
work="$build/fuzz-work"
findings="$build/fuzz-findings"
rm -rf "$work"
mkdir -p "$work" "$findings"
names=()
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  names+=("$name")
  mkdir -p "$work/$name/corpus" "$findings/$name"
  cp "$source_dir/corpus/$name"/* "$work/$name/corpus/" 2>/dev/null || true
  # Program ends inside a target return to it by a jump, leaving what their frames held.
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/$name/" \
      "$work/$name/corpus" > "$work/$name/log" 2>&1 &
done
wait
status=0
printf '%-14s %12s %10s %10s %8s  %s\n' target executions exec/s coverage corpus result
for name in "${names[@]}"; do
  log="$work/$name/log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  corpus=$(ls "$work/$name/corpus" | wc -l)
  if ls "$findings/$name"/* > /dev/null 2>&1 || ! grep -q 'Done [0-9]* runs' "$log"; then
    result="FINDING (see $log)"
    status=1
  else
    result="none"
  fi
  printf '%-14s %12s %10s %10s %8s  %s\n' "$name" "${runs:-?}" "${speed:-?}" "${cov:-?}" "$corpus" "$result"
done
exit $status
