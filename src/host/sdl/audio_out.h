// The sound card side of the speaker. Where the desktop has a sound server (PulseAudio, or
// PipeWire's server of the same protocol) the tones go to it directly, stretch by stretch
// (PulseOut), and it has nothing to do between them; elsewhere, or when it does not answer,
// SDL's default output is opened at 48 kHz and the note timeline rendered into it from the
// audio thread. The output, and SDL's audio with it, is closed after
// a few seconds of silence (a game waiting for a move should cost nothing, not even a wake-up)
// and opened again for the next tone; when it
// goes away while in use (headphones unplugged), the default output is opened again. Without
// any output the game simply runs silent (that is said once), and tries again at the first
// tone after a silence.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>

#include "device/host.h"
#include "host/sdl/pulse_out.h"

namespace kelvara {

class AudioOut {
 public:
  using Clock = std::chrono::steady_clock;

  // When the output opens: at once, so that the first tone does not wait for it, or only at
  // the first tone (a replay as fast as it goes plays none, and connects to no sound server).
  enum class Opening { kAtOnce, kAtTheFirstTone };

  // start is the moment of tick 0; amplitude the tones' height (VolumeAmplitude). At 0 no
  // output is opened at all.
  AudioOut(Clock::time_point start, double amplitude, Opening opening = Opening::kAtOnce);
  // The tick clock started again at this moment (the game runs again from its start): the
  // tones of the run before are dropped.
  void Restart(Clock::time_point start);
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  void Add(const Note& note);
  // The tick at which the output goes to sleep, while it is open.
  [[nodiscard]] std::optional<double> SleepTick() const;
  // Closes the output once it has been silent long enough.
  void Idle(double now_ticks);
  // From the window's event loop: the output in use went away, or an output came (worth a
  // try while there is none).
  void OnDeviceRemoved(SDL_AudioDeviceID device);
  void OnDeviceAdded();

 private:
  struct Shared;
  // kServer: the tones go to the sound server (pulse_).
  enum class State { kNone, kOpen, kAsleep, kStuck, kServer };

  // SDL's audio subsystem up (it is let go while the output sleeps); false when it fails.
  bool StartSubsystem();
  // For a note while asleep: the output opened again, or false when it stays asleep.
  bool Wake(const Note& note);
  // The output closed (or never opened) and SDL's audio let go until a later tone.
  void Sleep();
  // The sound server's output, when it is to be used and answers.
  bool OpenServer();
  // Lets the server's output go (when the server went away, or at the end).
  void CloseServer();
  void Open();
  void Close();
  void SayOnce(const char* what);

  std::unique_ptr<Shared> shared_;
  std::unique_ptr<PulseOut> pulse_;
  // The sound server is tried until it fails once; then SDL's output takes over.
  bool server_wanted_ = PulseOut::Wanted();
  State state_ = State::kNone;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  bool said_ = false;
  double quiet_from_tick_ = 0;
  // After a failed open, no new try for a tone that starts before this tick.
  double retry_from_tick_ = 0;
};

}  // namespace kelvara
