#!/usr/bin/env bash
# What the game's tones cost the sound server: its CPU (user + system) and its wake-ups (context
# switches of all its threads) over the 10 s after a move, with a null sink standing in for a
# sound card, beside GNOME's board game iagno measured the same way in the same run.
#
#   bench/sound_server.sh [--pipewire | --rewinds] [path/to/kelvara ...]
#
# Each game given is measured in turn (so a build from before a change and one from after can
# be compared in one run); then iagno where it is installed (with libcanberra-pulse, which
# plays its sounds through the server). The server runs under a private XDG_RUNTIME_DIR and
# HOME of its own: PulseAudio by default, PipeWire with pipewire-pulse and WirePlumber with
# --pipewire (packages pulseaudio, or pipewire, pipewire-pulse and wireplumber); --rewinds lets
# PulseAudio's null sink rewind, as a sound card's does (see below). Everything
# runs under one Xvfb of its own. The moves are those of bench/window_figures.sh: Kelvara's
# computer moves first at 12:00:00 after the call of heads, iagno's player takes the cell left
# of the opening's four. KELVARA_SOUND_RUNS=N repeats the whole round N times (default 1).
set -euo pipefail
PATH=$PATH:/usr/games

pipewire=
rewinds=norewinds=1
if [[ ${1:-} == --pipewire ]]; then
  pipewire=1
  shift
elif [[ ${1:-} == --rewinds ]]; then
  rewinds=
  shift
fi
binaries=("$@")
[[ ${#binaries[@]} -gt 0 ]] || binaries=("$(dirname "$0")/../build/check/src/kelvara")
source "$(dirname "$0")/window_bench.sh"
bench_tools=(dbus-daemon)
if [[ -n $pipewire ]]; then
  bench_tools+=(pipewire pipewire-pulse wireplumber)
else
  bench_tools+=(pulseaudio)
fi
bench_start "${binaries[@]}"
server_pids=()
bus_pid=
stop_servers() {
  local pid
  for pid in "${server_pids[@]}" "$bus_pid"; do
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  done
  bench_cleanup
}
trap stop_servers EXIT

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

# The sound server, with nothing but a null sink to play to. PipeWire's sink needs a name of
# its own (a bare null is JSON's null: a sink without a name, to which no stream is ever
# linked). PulseAudio's null sink is kept from rewinding: after the rewind that ends a stream's
# underrun, version 16's sleeps for its longest latency (2 s), so a client that writes only
# what the server asks for (SDL does) stalls after its first buffer. A sound card's sink has no
# such fault, and without rewinds the server does no less work per buffer. But a stream that
# rests between its tones, as Kelvara's own output does, is started again by a rewind on a
# sound card's sink, and the null sink without them sets its pace by the stream's corked
# request too: --rewinds measures the sink as a sound card's (SDL's stream then stalls, so a
# build that plays through SDL shows a silent game's figures). As root, PulseAudio warns and
# carries on.
if [[ -n $pipewire ]]; then
  mkdir -p "$HOME/.config/pipewire/pipewire.conf.d"
  cat >"$HOME/.config/pipewire/pipewire.conf.d/null-sink.conf" <<'EOF'
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = bench-sink media.class = Audio/Sink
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
    wpctl status 2>/dev/null | grep -q "bench-sink" && break
    sleep 0.1
  done
else
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --realtime=no --high-priority=no \
    --log-target=stderr -L "module-null-sink sink_name=null $rewinds" -L module-native-protocol-unix \
    -L module-suspend-on-idle >"$work/pulseaudio.log" 2>&1 &
  server_pids+=($!)
  server_name="PulseAudio${rewinds:+ (norewinds)}"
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

start_xvfb

# The CPU ms and the wake-ups a second of the samples BEFORE and AFTER, 10 s apart.
figures() {
  printf '%8.1f | %10.0f' "$(awk -v ns="$(cpu_between "$1" "$2")" 'BEGIN {print ns / 1e6}')" \
    "$(wakeups_between "$1" "$2" 10)"
}

rows=()
measure() {
  local name=$1 settle=$2 start=$3 move=$4
  shift 4
  local window
  start_program "$work/program.log" "$start" "$settle" "$@"
  local program_before program_after others_before others_after
  sample_move "$move" "${server_pids[@]}"
  close_program
  # A game that found no output says so: its figures are then those of a silent game.
  local said
  said=$(grep -m 1 "no sound" "$work/program.log" || true)
  rows+=("$(printf '%-22s | %s | %s %s' "$name" "$(figures "$others_before" "$others_after")" \
    "$(figures "$program_before" "$program_after")" "${said:+($said)}")")
}

for _ in $(seq "${KELVARA_SOUND_RUNS:-1}"); do
  for binary in "${binaries[@]}"; do
    measure_kelvara "$(basename "$(dirname "$(dirname "$binary")")")/$(basename "$binary")" "$binary"
  done
  measure_iagno
done

echo "$server_name, null sink; the 10 s after a move:"
echo "program                | server CPU ms | wake-ups/s | its CPU ms | its wake-ups/s"
printf '%s\n' "${rows[@]}"
