// The speaker's note timeline turned into samples: a square wave with band-limited edges and
// a short rise and fall, so that the tones sound like the speaker without its harsh aliasing
// or clicks. Each sample is worked out from the tick time it stands for, so the wave never
// depends on how the output happened to be cut into buffers.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "device/host.h"

namespace kelvara {

class ToneSynth {
 public:
  explicit ToneSynth(int sample_rate) : sample_rate_(sample_rate) {}

  // Notes may come in any order; where two overlap, the later start sounds (one speaker).
  void Add(const Note& note);
  // Fills count samples, the first at tick first_tick and each next one ticks_per_sample
  // later, and forgets the notes that ended before the first.
  void Render(int16_t* samples, int count, double first_tick, double ticks_per_sample);
  // True when no note sounds anywhere from from_tick to to_tick.
  [[nodiscard]] bool Silent(double from_tick, double to_tick) const;
  // Where the first note still to be played starts.
  [[nodiscard]] std::optional<double> FirstStart() const;

 private:
  void RenderNote(const Note& note, int16_t* samples, int count, double first_tick,
                  double ticks_per_sample) const;

  int sample_rate_;
  std::deque<Note> notes_;  // in order of start
};

// Ties the samples of the output to the tick clock. Buffers follow one another on the
// timeline at the output's own pace, so a tone keeps its pitch whatever the output's clock;
// the two clocks are brought together again only where that cuts no tone (in silence), or at
// once when they have drifted far apart (a stalled output, a new one). The delay keeps a tone
// queued just after a buffer was filled from losing its start, and a newly opened output
// starts with the tone it was opened for, however long the opening took.
class SampleClock {
 public:
  SampleClock(int sample_rate, double delay_ticks)
      : ticks_per_sample_(kTicksPerSecond / sample_rate), delay_ticks_(delay_ticks) {}

  // The tick of the first sample of the next buffer of count samples, given the clock now.
  double NextBuffer(double now_ticks, int count, const ToneSynth& synth);
  [[nodiscard]] double TicksPerSample() const { return ticks_per_sample_; }
  void Restart() { started_ = false; }

 private:
  double ticks_per_sample_;
  double delay_ticks_;
  bool started_ = false;
  double next_tick_ = 0;
};

}  // namespace kelvara
