// The PC speaker's note queue, kept as a timeline on the tick clock: a queued tone starts at
// the end of the previous note (or now) and the queue is empty once the clock has passed the
// end of the last note. The audio output only renders this timeline; it never decides timing.
#pragma once

#include <cstdint>

#include "device/host.h"

namespace kelvara {

class Clock;

enum class MusicMode { kForeground, kBackground };

class Speaker {
 public:
  Speaker(Host& host, Clock& clock) : host_(host), clock_(clock) {}

  // Queue a square-wave tone. The duration in ticks is multiplied by 22 and rounded; 0 plays
  // nothing. In Foreground mode it first waits for the queue to run empty.
  void PlayTone(int frequency_hz, double duration_ticks);
  // Wait until the queue is empty, then ring the console bell.
  void Beep();
  // Switch to Background mode for good and queue the seven notes of the game-over tune.
  void PlayGameOverTune();

  [[nodiscard]] MusicMode Mode() const { return mode_; }
  // Tick time at which the last queued note ends (0 when nothing was ever queued).
  [[nodiscard]] double QueueEnd() const { return queue_end_; }

 private:
  // follows: the note starts at the queue's end, even where the clock has passed it.
  void Queue(int frequency_hz, double length_ticks, double sound_fraction, bool follows);

  Host& host_;
  Clock& clock_;
  MusicMode mode_ = MusicMode::kForeground;
  double queue_end_ = 0;
};

}  // namespace kelvara
