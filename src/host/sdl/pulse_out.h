// The speaker through the desktop's sound server, spoken to directly (its native protocol,
// which PipeWire's desktops serve too). A stream of the server's holds the game's tones only
// while they sound: each stretch of tone is rendered whole as its notes come, written in one
// piece, and the stream is corked once it has played, so that between stretches the server
// does nothing for the game, not even a wake-up. Nothing here waits for the server beyond a
// bounded connect: a server that hangs or goes away costs the game no time (Failed() says so,
// and the caller turns to another output).
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "device/host.h"

namespace kelvara {

class PulseOut {
 public:
  using Clock = std::chrono::steady_clock;

  // The server's output, or none when there is no server or it does not answer within a
  // short while. start is the moment of tick 0; amplitude the tones' height.
  static std::unique_ptr<PulseOut> Connect(Clock::time_point start, double amplitude);
  // Whether the game's sound should go through the server: where SDL would choose it too
  // (SDL_AUDIODRIVER unset, or naming pulseaudio or pipewire).
  static bool Wanted();

  virtual ~PulseOut() = default;
  // The tick clock started again at this moment: the tones of the run before are dropped.
  virtual void Restart(Clock::time_point start) = 0;
  virtual void Add(const Note& note) = 0;
  // The tick at which the stream has played all it holds and is to be corked, while it plays.
  [[nodiscard]] virtual std::optional<double> CorkTick() const = 0;
  // Corks the stream once it has played all it holds.
  virtual void Idle(double now_ticks) = 0;
  // The server went away (or refused the stream): this output plays no more.
  [[nodiscard]] virtual bool Failed() const = 0;
  // Takes the connection down: true when that was done, false when the server's thread did
  // not let go within the timeout (the object must then be leaked, not deleted).
  virtual bool Close(std::chrono::milliseconds timeout) = 0;
};

}  // namespace kelvara
