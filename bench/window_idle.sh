#!/usr/bin/env bash
# Measures what the window host costs while the game waits at the coin prompt: the CPU time
# (user + system, from /proc) over 10 seconds and the peak resident memory, under Xvfb.
# Usage: bench/window_idle.sh [--boss] [path/to/kelvara]   (goal: at most 0.2 % of one core
# and 30 MB). With --boss it measures the boss screen instead, whose cursor blinks.
# SDL_AUDIODRIVER=disk bench/window_idle.sh measures with an audio output open as well.
set -euo pipefail

boss=
if [[ ${1:-} == --boss ]]; then
  boss=1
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

# Xvfb picks a free display itself and writes its number to the pipe.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 -u "$display_fd" display_number
export DISPLAY=:$display_number SDL_VIDEODRIVER=x11
if [[ ${SDL_AUDIODRIVER:-} == disk ]]; then
  export SDL_DISKAUDIOFILE=$work/audio.raw
fi

"$binary" --time 12:00:00 >"$work/game.log" 2>&1 &
game_pid=$!

# The title takes about 7 seconds and the coin prompt follows at once; an audio output is
# closed 5 seconds after the last tone, at about 10 seconds.
sleep 12
where="at the coin prompt"
if [[ -n $boss ]]; then
  # At 12:00:00 the call of heads loses the toss: the computer moves first, and the player's
  # turn comes about 14 seconds after the call. The boss screen's key follows, and the audio
  # output is closed about 5 seconds after the computer's last tone.
  window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
  xdotool windowfocus --sync "$window" key h
  sleep 16
  xdotool key b
  sleep 5
  where="on the boss screen"
fi
# user + system time of the whole process in clock ticks (utime and stime of /proc/PID/stat,
# dead threads included), and the finer time on the CPU of its live threads in nanoseconds.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
cpu_ns() { cat /proc/"$game_pid"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
ticks_before=$(cpu_ticks)
ns_before=$(cpu_ns)
sleep 10
ticks_after=$(cpu_ticks)
ns_after=$(cpu_ns)
peak_kb=$(awk '/^VmHWM/ {print $2}' "/proc/$game_pid/status")

awk -v ticks="$((ticks_after - ticks_before))" -v hz="$(getconf CLK_TCK)" \
    -v ns="$((ns_after - ns_before))" -v kb="$peak_kb" -v where="$where" 'BEGIN {
  printf "CPU over 10 s %s: %.2f s user + system (%.1f %% of one core);", \
         where, ticks / hz, ticks / hz * 10
  printf " on the CPU: %.1f ms (%.3f %%)\n", ns / 1e6, ns / 1e8
  printf "peak memory (VmHWM): %.1f MB\n", kb / 1024
}'
