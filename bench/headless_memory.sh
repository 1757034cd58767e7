#!/usr/bin/env bash
# Measures the headless host's peak resident memory over sessions of growing length: the same
# script of games played 10, 100 and 400 times over in one run, with the trace written to a file.
# The peak should stay flat: the script is read a block at a time as the game takes its lines.
# Usage: bench/headless_memory.sh [path/to/kelvara]
set -euo pipefail

binary=${1:-$(dirname "$0")/../build/check/src/kelvara}
[[ -x $binary ]] || { echo "headless_memory: no game at $binary; build it first" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "headless_memory: /usr/bin/time is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One round: the coin call, then a click on every cell, column by column, four times over (the
# refused ones beep), then Y for another game once it is over (ignored while it is not).
round=$work/round.script
{
  echo "key h"
  for pass in 1 2 3 4; do
    for column in $(seq 0 22); do
      for row in $(seq 0 13); do echo "click $((35 + 25 * column)) $((30 + 11 * row))"; done
    done
  done
  echo "key y"
} >"$round"

printf '%-8s %-14s %-12s %s\n' rounds "script lines" "trace lines" "peak memory"
for rounds in 10 100 400; do
  script=$work/session.script
  for _ in $(seq "$rounds"); do cat "$round"; done >"$script"
  /usr/bin/time -f %M -o "$work/peak" "$binary" --headless --script "$script" \
      --trace "$work/trace.txt" >/dev/null
  printf '%-8s %-14s %-12s %s MB\n' "$rounds" "$(wc -l <"$script")" "$(wc -l <"$work/trace.txt")" \
      "$(awk '{ printf "%.1f", $1 / 1024 }' "$work/peak")"
done
