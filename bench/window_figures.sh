#!/usr/bin/env bash
# What the window costs a player's machine, in one table: at the coin prompt, the wake-ups a
# second and the CPU over 20 s; over the 10 s after a move, the CPU of the game and of the X
# server that shows it; and the peak memory. Everything runs under one Xvfb of its own.
#
#   bench/window_figures.sh [path/to/kelvara]
#
# Where GNOME's board game iagno is installed (apt-get install iagno), it is measured the same
# way beside it (idle once its board is up; its move a click on one of the opening's legal
# cells); otherwise it is skipped. SDL_AUDIODRIVER=disk measures the game with an audio output open;
# KELVARA_FIGURES_SHOTS=DIR keeps a screenshot of each program after its move there.
set -euo pipefail
PATH=$PATH:/usr/games

binary=${1:-$(dirname "$0")/../build/check/src/kelvara}
source "$(dirname "$0")/window_bench.sh"
bench_start "$binary"
start_xvfb

percent() { awk -v ns="$1" -v s="$2" 'BEGIN {printf "%.3f", ns / (s * 1e7)}'; }

rows=()
measure() {
  local name=$1 settle=$2 start=$3 move=$4
  shift 4
  local window
  start_program "$work/$name.log" "$start" "$settle" "$@"
  local before after
  before=$(cpu_sample "$program_pid")
  sleep 20
  after=$(cpu_sample "$program_pid")
  local idle_cpu idle_wakeups
  idle_cpu=$(percent "$(cpu_between "$before" "$after")" 20)
  idle_wakeups=$(printf '%.1f' "$(wakeups_between "$before" "$after" 20)")

  local program_before program_after others_before others_after
  sample_move "$move" "$xvfb_pid"
  [[ -n ${KELVARA_FIGURES_SHOTS:-} ]] && import -window root "$KELVARA_FIGURES_SHOTS/$name.png"
  local peak_kb
  peak_kb=$(awk '/^VmHWM/ {print $2}' "/proc/$program_pid/status")
  close_program
  rows+=("$(printf '%-8s | %9s | %12s | %12s | %12s | %7.1f' "$name" "$idle_wakeups" \
    "$idle_cpu" "$(percent "$(cpu_between "$program_before" "$program_after")" 10)" \
    "$(percent "$(cpu_between "$others_before" "$others_after")" 10)" \
    "$(awk -v kb="$peak_kb" 'BEGIN {print kb / 1024}')")")
}

measure_kelvara kelvara "$binary"
measure_iagno

echo "program  | wake-ups/s | idle CPU %  | move CPU %   | X server %   | peak MB"
echo "         | (coin prompt, 20 s)       | (10 s after a move)         |"
printf '%s\n' "${rows[@]}"
