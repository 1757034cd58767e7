# shellcheck shell=bash
# What the window's benchmarks share (sourced): their start, their X server, how they sample a
# process's CPU, and how they start and move the programs they measure.

bench_name=$(basename "$0" .sh)

# bench_start GAME...: Xvfb, xdotool, the tools the caller lists in bench_tools and each game
# must be there; then a folder of the bench's own, $work, removed at the end with every process
# the bench started: program_pid (the program measured), xvfb_pid and the caller's bench_pids.
bench_tools=()
bench_start() {
  local tool game
  for tool in Xvfb xdotool "${bench_tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$bench_name: $tool is missing" >&2; exit 1; }
  done
  for game in "$@"; do
    [[ -x $game ]] || { echo "$bench_name: no game at $game; build it first" >&2; exit 1; }
  done
  work=$(mktemp -d)
  chmod 700 "$work"
  trap bench_cleanup EXIT
}
bench_pids=()
xvfb_pid=
program_pid=
bench_cleanup() {
  local pid
  for pid in "$program_pid" "${bench_pids[@]}" "$xvfb_pid"; do
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# start_xvfb runs an Xvfb of its own, 1600 x 1200, which picks a free display itself and writes
# its number to a pipe; its log is $work/xvfb.log and its process xvfb_pid. DISPLAY and SDL's
# video driver then point at it, and with SDL_AUDIODRIVER=disk the audio goes to
# $work/audio.raw.
start_xvfb() {
  local display_fd display_number
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  if ! read -r -t 10 -u "$display_fd" display_number; then
    echo "$bench_name: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
  fi
  exec {display_fd}>&-
  export DISPLAY=:$display_number SDL_VIDEODRIVER=x11
  if [[ ${SDL_AUDIODRIVER:-} == disk ]]; then
    export SDL_DISKAUDIOFILE=$work/audio.raw
  fi
}

# cpu_sample PID...: what the processes have had of the CPU so far, as "TICKS NS SWITCHES":
# their own user + system time (utime and stime of /proc/PID/stat, dead threads included, in
# clock ticks), the finer time on the CPU of their live threads (schedstat, in nanoseconds), and
# the context switches of all their threads, every one a wake-up.
hz=$(getconf CLK_TCK)
cpu_sample() {
  local ticks=0 ns=0 switches=0 pid
  for pid in "$@"; do
    ticks=$((ticks + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
    ns=$((ns + $(cat /proc/"$pid"/task/*/schedstat | awk '{s += $1} END {printf "%d", s}')))
    switches=$((switches + $(cat /proc/"$pid"/task/*/status |
      awk '/ctxt_switches/ {s += $2} END {print s}')))
  done
  echo "$ticks $ns $switches"
}
# cpu_between BEFORE AFTER: the nanoseconds of CPU between two samples: the finer count, unless
# it falls short of the coarse one by more than a clock tick (a thread that ended took its time
# away), when the coarse one tells more.
cpu_between() {
  awk -v a="$1" -v b="$2" -v hz="$hz" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    coarse = (y[1] - x[1]) * 1e9 / hz; fine = y[2] - x[2]
    v = fine < coarse - 1e9 / hz ? coarse : fine
    printf "%d", (v > 0 ? v : 0)
  }'
}
# wakeups_between BEFORE AFTER SECONDS: the wake-ups a second between two samples.
wakeups_between() {
  awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    n = y[3] - x[3]
    printf "%.6f", (n > 0 ? n : 0) / s
  }'
}

# open_program LOG COMMAND...: starts the program, its output to LOG, as program_pid, and waits
# for its window (in $window).
open_program() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid" | head -1)
}
# start_program LOG START_FUNCTION SETTLE_SECONDS COMMAND...: open_program, then START_FUNCTION
# on its window, then SETTLE_SECONDS of waiting.
start_program() {
  local log=$1 start=$2 settle=$3
  shift 3
  open_program "$log" "$@"
  "$start" "$window"
  sleep "$settle"
}
# sample_move MOVE_FUNCTION PID...: cpu_sample of the program and of the PIDs just before
# MOVE_FUNCTION runs on its window and 10 s after, in program_before, program_after,
# others_before and others_after.
sample_move() {
  local move=$1
  shift
  program_before=$(cpu_sample "$program_pid")
  others_before=$(cpu_sample "$@")
  "$move" "$window"
  sleep 10
  program_after=$(cpu_sample "$program_pid")
  others_after=$(cpu_sample "$@")
}
close_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

# The programs measured side by side, each by the caller's
#   measure NAME SETTLE_SECONDS START_FUNCTION MOVE_FUNCTION COMMAND...
# which starts the program (start_program) and measures its move (sample_move).
#
# Kelvara's move: at 12:00:00 the call of heads loses the toss, and the computer moves at once
# (it thinks a second, runs its cursor to its cell and flips the player's pieces). The title
# takes about 7 seconds and the coin prompt follows; an audio output is closed 5 seconds after
# the last tone.
kelvara_move() { xdotool windowfocus --sync "$1" key h; }
no_start() { :; }
measure_kelvara() { # NAME BINARY
  measure "$1" 13 no_start kelvara_move "$2" --time 12:00:00
}
# iagno, where it is installed, opens on its choice of game: Start Game, near the bottom of its
# 550 x 556 window, and the dark side moves first. Its move: the cell left of the opening's four
# (column 3, row 4), which turns one piece. The positions are those of its window at its first
# size.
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
measure_iagno() {
  if command -v iagno >/dev/null; then
    measure iagno 5 iagno_start iagno_move iagno
  else
    echo "$bench_name: iagno is not installed; measuring Kelvara alone" >&2
  fi
}
