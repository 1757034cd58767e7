#!/usr/bin/env bash
# What the game's tones cost the sound server: its CPU (user + system) and its wake-ups (context
# switches of all its threads) over the 10 s after a move, with a null sink standing in for a
# sound card, beside GNOME's board game iagno measured the same way in the same run.
#
#   bench/sound_server.sh [--pipewire] [path/to/kelvara ...]
#
# Each game given is measured in turn (so a build from before a change and one from after can
# be compared in one run); then iagno where it is installed (with libcanberra-pulse, which
# plays its sounds through the server). The server runs under a private XDG_RUNTIME_DIR and
# HOME of its own: PulseAudio by default, PipeWire with pipewire-pulse and WirePlumber with
# --pipewire (packages pulseaudio, or pipewire, pipewire-pulse and wireplumber). Everything
# runs under one Xvfb of its own. The moves are those of bench/window_figures.sh: Kelvara's
# computer moves first at 12:00:00 after the call of heads, iagno's player takes the cell left
# of the opening's four. KELVARA_SOUND_RUNS=N repeats the whole round N times (default 1).
set -euo pipefail
PATH=$PATH:/usr/games

pipewire=
if [[ ${1:-} == --pipewire ]]; then
  pipewire=1
  shift
fi
binaries=("$@")
[[ ${#binaries[@]} -gt 0 ]] || binaries=("$(dirname "$0")/../build/check/src/kelvara")
tools=(Xvfb xdotool dbus-daemon)
if [[ -n $pipewire ]]; then tools+=(pipewire pipewire-pulse wireplumber); else tools+=(pulseaudio); fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "sound_server: $tool is missing" >&2; exit 1; }
done
for binary in "${binaries[@]}"; do
  [[ -x $binary ]] || { echo "sound_server: no game at $binary; build it first" >&2; exit 1; }
done

work=$(mktemp -d)
chmod 700 "$work"
server_pids=()
bus_pid=
xvfb_pid=
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset PULSE_SERVER
export GSETTINGS_BACKEND=memory
# A session bus of its own, which WirePlumber needs (and iagno uses where there is one).
exec {bus_fd}<> <(:)
dbus-daemon --session --nofork --print-address="$bus_fd" >"$work/dbus.log" 2>&1 &
bus_pid=$!
read -r -t 10 -u "$bus_fd" DBUS_SESSION_BUS_ADDRESS
export DBUS_SESSION_BUS_ADDRESS

# The sound server, with nothing but a null sink to play to. As root, PulseAudio warns and
# carries on; it must not ask for real-time scheduling, which a container refuses in a way that
# stalls its sink.
if [[ -n $pipewire ]]; then
  mkdir -p "$HOME/.config/pipewire/pipewire.conf.d"
  cat >"$HOME/.config/pipewire/pipewire.conf.d/null-sink.conf" <<'EOF'
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = null media.class = Audio/Sink
             audio.position = [ FL FR ] monitor.channel-volumes = true
             node.driver = true } }
]
EOF
  pipewire >"$work/pipewire.log" 2>&1 &
  server_pids+=($!)
  for _ in $(seq 100); do [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] && break; sleep 0.1; done
  wireplumber >"$work/wireplumber.log" 2>&1 &
  server_pids+=($!)
  pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
  server_pids+=($!)
  server_name="PipeWire (pipewire + pipewire-pulse + wireplumber)"
  # WirePlumber links the streams to the sink; without it nothing plays.
  for _ in $(seq 100); do
    wpctl status 2>/dev/null | grep -q "null" && break
    sleep 0.1
  done
else
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --realtime=no --high-priority=no \
    --log-target=stderr -L "module-null-sink sink_name=null" -L module-native-protocol-unix \
    -L module-suspend-on-idle >"$work/pulseaudio.log" 2>&1 &
  server_pids+=($!)
  server_name="PulseAudio"
fi
for _ in $(seq 100); do [[ -S $XDG_RUNTIME_DIR/pulse/native ]] && break; sleep 0.1; done
[[ -S $XDG_RUNTIME_DIR/pulse/native ]] || { echo "sound_server: no server started" >&2; exit 1; }
for pid in "${server_pids[@]}"; do
  if [[ ! -d /proc/$pid ]]; then
    echo "sound_server: a process of the server ended:" >&2
    tail -n 5 "$work"/*.log >&2
    exit 1
  fi
done

source "$(dirname "$0")/xvfb.sh"
start_xvfb

# CPU time of processes, two ways: their own (utime + stime, dead threads included, in clock
# ticks) and, finer, the time on the CPU of their live threads (schedstat, in nanoseconds); and
# their context switches, every one a wake-up.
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
# CPU ms and wake-ups a second between two samples over seconds: the finer CPU count, unless it
# falls short of the coarse one by more than a clock tick (a thread that ended took its time
# away), when the coarse one tells more.
between() {
  awk -v a="$1" -v b="$2" -v hz="$hz" -v s="$3" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    coarse = (y[1] - x[1]) * 1e9 / hz; fine = y[2] - x[2]
    v = fine < coarse - 1e9 / hz ? coarse : fine
    n = y[3] - x[3]
    printf "%8.1f | %10.0f", (v > 0 ? v : 0) / 1e6, (n > 0 ? n : 0) / s
  }'
}

rows=()
# measure NAME SETTLE_SECONDS START_FUNCTION MOVE_FUNCTION COMMAND...
measure() {
  local name=$1 settle=$2 start=$3 move=$4
  shift 4
  "$@" >"$work/program.log" 2>&1 &
  program_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid" | head -1)
  "$start" "$window"
  sleep "$settle"
  local server0 game0 server1 game1
  server0=$(cpu_sample "${server_pids[@]}")
  game0=$(cpu_sample "$program_pid")
  "$move" "$window"
  sleep 10
  server1=$(cpu_sample "${server_pids[@]}")
  game1=$(cpu_sample "$program_pid")
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
  # A game that found no output says so: its figures are then those of a silent game.
  local said
  said=$(grep -m 1 "no sound" "$work/program.log" || true)
  rows+=("$(printf '%-22s | %s | %s %s' "$name" "$(between "$server0" "$server1" 10)" \
    "$(between "$game0" "$game1" 10)" "${said:+($said)}")")
}

# The title takes about 7 seconds and the coin prompt follows; an audio output is closed 5
# seconds after the last tone, and the 10 s measured begin with the call of heads.
kelvara_move() { xdotool windowfocus --sync "$1" key h; }
no_start() { :; }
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

for _ in $(seq "${KELVARA_SOUND_RUNS:-1}"); do
  for binary in "${binaries[@]}"; do
    measure "$(basename "$(dirname "$(dirname "$binary")")")/$(basename "$binary")" 13 no_start \
      kelvara_move "$binary" --time 12:00:00
  done
  if command -v iagno >/dev/null; then
    measure iagno 5 iagno_start iagno_move iagno
  else
    echo "sound_server: iagno is not installed; measuring Kelvara alone" >&2
  fi
done

echo "$server_name, null sink; the 10 s after a move:"
echo "program                | server CPU ms | wake-ups/s | its CPU ms | its wake-ups/s"
printf '%s\n' "${rows[@]}"
