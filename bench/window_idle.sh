#!/usr/bin/env bash
# Measures what the window host costs while the game waits at the coin prompt: the CPU time
# (user + system, from /proc) of the game and of the X server over 10 seconds, and the game's
# peak resident memory, under Xvfb.
# Usage: bench/window_idle.sh [--boss | --move] [path/to/kelvara]   (goal at the coin prompt:
# at most 0.2 % of one core and 30 MB). With --boss it measures the boss screen instead, whose
# cursor blinks; with --move the 10 seconds from the player's first move with the mouse on,
# through the flips and the computer's reply.
# SDL_AUDIODRIVER=disk bench/window_idle.sh measures with an audio output open as well.
set -euo pipefail

boss=
move=
if [[ ${1:-} == --boss ]]; then
  boss=1
  shift
elif [[ ${1:-} == --move ]]; then
  move=1
  shift
fi
binary=${1:-$(dirname "$0")/../build/check/src/kelvara}
source "$(dirname "$0")/window_bench.sh"
bench_start "$binary"
start_xvfb

open_program "$work/game.log" "$binary" --time 12:00:00

# The title takes about 7 seconds and the coin prompt follows at once; an audio output is
# closed 5 seconds after the last tone, at about 10 seconds.
sleep 12
where="at the coin prompt"
if [[ -n $boss || -n $move ]]; then
  # At 12:00:00 the call of heads loses the toss: the computer moves first, and the player's
  # turn comes about 14 seconds after the call. The boss screen's key follows, and the audio
  # output is closed about 5 seconds after the computer's last tone.
  kelvara_move "$window"
  sleep 16
fi
if [[ -n $boss ]]; then
  xdotool key b
  sleep 5
  where="on the boss screen"
fi

# The CPU over 10 s of the samples BEFORE and AFTER (see cpu_sample), both ways.
report() { # NAME BEFORE AFTER
  awk -v name="$1" -v a="$2" -v b="$3" -v hz="$hz" -v where="$where" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    ticks = y[1] - x[1]; ns = y[2] - x[2]
    printf "%s, CPU over 10 s %s: %.2f s user + system (%.1f %% of one core);", \
           name, where, ticks / hz, ticks / hz * 10
    printf " on the CPU: %.1f ms (%.3f %%)\n", ns / 1e6, ns / 1e8
  }'
}
if [[ -n $move ]]; then
  # Column 3, row 9, a cell the player can take: screen pixel (92, 118), 2 x 4.8 window
  # pixels each in the window of 1280 x 960 it opens at here.
  xdotool mousemove --window "$window" 185 568 click 1
  where="after a move"
fi
game0=$(cpu_sample "$program_pid")
x0=$(cpu_sample "$xvfb_pid")
sleep 10
report "game" "$game0" "$(cpu_sample "$program_pid")"
report "X server" "$x0" "$(cpu_sample "$xvfb_pid")"
awk '/^VmHWM/ {printf "peak memory of the game (VmHWM): %.1f MB\n", $2 / 1024}' \
  "/proc/$program_pid/status"
