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
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "window_figures: $tool is missing" >&2; exit 1; }
done
[[ -x $binary ]] || { echo "window_figures: no game at $binary; build it first" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/xvfb.sh"
start_xvfb

# CPU time of a process, two ways: its own (utime + stime, dead threads included, in clock
# ticks) and, finer, the time on the CPU of its live threads (schedstat, in nanoseconds); and
# its context switches, every one a wake-up.
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_sched() { cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
cpu_sample() { echo "$(cpu_ticks "$1") $(cpu_sched "$1")"; }
# The nanoseconds between two samples: the finer count, unless a thread that ended took some
# of it away, when the coarse one tells more.
cpu_between() {
  awk -v a="$1" -v b="$2" -v hz="$hz" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    coarse = (y[1] - x[1]) * 1e9 / hz; fine = y[2] - x[2]
    v = fine > coarse ? fine : coarse
    printf "%d", (v > 0 ? v : 0)
  }'
}
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {sum += $2} END {print sum}'; }
percent() { awk -v ns="$1" -v s="$2" 'BEGIN {printf "%.3f", ns / (s * 1e7)}'; }

rows=()
# measure NAME SETTLE_SECONDS START_FUNCTION MOVE_FUNCTION COMMAND...
measure() {
  local name=$1 settle=$2 start=$3 move=$4
  shift 4
  "$@" >"$work/$name.log" 2>&1 &
  program_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid" | head -1)
  "$start" "$window"
  sleep "$settle"
  local before after sw0 sw1
  before=$(cpu_sample "$program_pid")
  sw0=$(switches "$program_pid")
  sleep 20
  after=$(cpu_sample "$program_pid")
  sw1=$(switches "$program_pid")
  local idle_cpu idle_wakeups
  idle_cpu=$(percent "$(cpu_between "$before" "$after")" 20)
  idle_wakeups=$(awk -v n=$((sw1 - sw0)) 'BEGIN {n = n > 0 ? n : 0; printf "%.1f", n / 20}')

  local game0 x0 game1 x1
  game0=$(cpu_sample "$program_pid")
  x0=$(cpu_sample "$xvfb_pid")
  "$move" "$window"
  sleep 10
  game1=$(cpu_sample "$program_pid")
  x1=$(cpu_sample "$xvfb_pid")
  [[ -n ${KELVARA_FIGURES_SHOTS:-} ]] && import -window root "$KELVARA_FIGURES_SHOTS/$name.png"
  local peak_kb
  peak_kb=$(awk '/^VmHWM/ {print $2}' "/proc/$program_pid/status")
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  rows+=("$(printf '%-8s | %9s | %12s | %12s | %12s | %7.1f' "$name" "$idle_wakeups" \
    "$idle_cpu" "$(percent "$(cpu_between "$game0" "$game1")" 10)" \
    "$(percent "$(cpu_between "$x0" "$x1")" 10)" \
    "$(awk -v kb="$peak_kb" 'BEGIN {print kb / 1024}')")")
}

# Kelvara's move: at 12:00:00 the call of heads loses the toss, and the computer moves at once
# (it thinks a second, runs its cursor to its cell and flips the player's pieces).
kelvara_move() { xdotool windowfocus --sync "$1" key h; }
no_start() { :; }
# The title takes about 7 seconds and the coin prompt follows; an audio output is closed 5
# seconds after the last tone.
measure kelvara 13 no_start kelvara_move "$binary" --time 12:00:00

# iagno opens on its choice of game: Start Game, near the bottom of its 550 x 556 window, and
# the dark side moves first. Its move: the cell left of the opening's four (column 3, row 4),
# which turns one piece. The positions are those of its window at its first size.
window_at() {
  local window=$1 x=$2 y=$3
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH * x / 550)) $((HEIGHT * y / 556)) click 1
}
iagno_start() {
  sleep 2
  window_at "$1" 275 450
}
iagno_move() { window_at "$1" 193 249; }
if command -v iagno >/dev/null; then
  measure iagno 5 iagno_start iagno_move iagno
else
  echo "window_figures: iagno is not installed; measuring kelvara alone" >&2
fi

echo "program  | wake-ups/s | idle CPU %  | move CPU %   | X server %   | peak MB"
echo "         | (coin prompt, 20 s)       | (10 s after a move)         |"
printf '%s\n' "${rows[@]}"
