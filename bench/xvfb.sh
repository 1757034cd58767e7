# The window's benchmarks start their X server here (sourced): start_xvfb runs an Xvfb of its
# own, 1600 x 1200, which picks a free display itself and writes its number to a pipe; its log
# is $work/xvfb.log and its process xvfb_pid, for the caller's cleanup. DISPLAY and SDL's video
# driver then point at it, and with SDL_AUDIODRIVER=disk the audio goes to $work/audio.raw.
start_xvfb() {
  local display_fd display_number
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  if ! read -r -t 10 -u "$display_fd" display_number; then
    echo "$(basename "$0"): Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
  fi
  exec {display_fd}>&-
  export DISPLAY=:$display_number SDL_VIDEODRIVER=x11
  if [[ ${SDL_AUDIODRIVER:-} == disk ]]; then
    export SDL_DISKAUDIOFILE=$work/audio.raw
  fi
}
