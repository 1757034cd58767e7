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
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "window_idle: $tool is missing" >&2; exit 1; }
done
[[ -x $binary ]] || { echo "window_idle: no game at $binary; build it first" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/xvfb.sh"
start_xvfb

"$binary" --time 12:00:00 >"$work/game.log" 2>&1 &
game_pid=$!

# The title takes about 7 seconds and the coin prompt follows at once; an audio output is
# closed 5 seconds after the last tone, at about 10 seconds.
sleep 12
where="at the coin prompt"
if [[ -n $boss || -n $move ]]; then
  # At 12:00:00 the call of heads loses the toss: the computer moves first, and the player's
  # turn comes about 14 seconds after the call. The boss screen's key follows, and the audio
  # output is closed about 5 seconds after the computer's last tone.
  window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
  xdotool windowfocus --sync "$window" key h
  sleep 16
fi
if [[ -n $boss ]]; then
  xdotool key b
  sleep 5
  where="on the boss screen"
fi

# user + system time of a whole process in clock ticks (utime and stime of /proc/PID/stat,
# dead threads included), and the finer time on the CPU of its live threads in nanoseconds.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
report() { # NAME TICKS NS
  awk -v name="$1" -v ticks="$2" -v ns="$3" -v hz="$(getconf CLK_TCK)" -v where="$where" 'BEGIN {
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
game_ticks=$(cpu_ticks "$game_pid")
game_ns=$(cpu_ns "$game_pid")
x_ticks=$(cpu_ticks "$xvfb_pid")
x_ns=$(cpu_ns "$xvfb_pid")
sleep 10
report "game" "$(($(cpu_ticks "$game_pid") - game_ticks))" "$(($(cpu_ns "$game_pid") - game_ns))"
report "X server" "$(($(cpu_ticks "$xvfb_pid") - x_ticks))" "$(($(cpu_ns "$xvfb_pid") - x_ns))"
awk '/^VmHWM/ {printf "peak memory of the game (VmHWM): %.1f MB\n", $2 / 1024}' \
  "/proc/$game_pid/status"
