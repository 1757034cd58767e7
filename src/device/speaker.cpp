#include "device/speaker.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "device/clock.h"

namespace kelvara {
namespace {

// The note queue counts time in 22nds of a tick.
constexpr double kUnitsPerTick = 22.0;

// The tune's notes in octave 2: the octave-6 frequency halved four times, halves rounded up.
constexpr std::array<int, 7> kTuneOctave6Hz = {4186, 4699, 5274, 5588, 6272, 7902, 7040};
constexpr int kTuneOctave = 2;
constexpr double kTuneNoteSeconds = 0.125;
constexpr double kTuneSoundFraction = 7.0 / 8.0;

int TuneFrequency(int octave6_hz) {
  // Adding 0.5 before the floor rounds to the nearest hertz: 4186 / 16 = 261.625 gives 262, and
  // 5588 / 16 = 349.25 gives 349.
  return static_cast<int>(std::floor(octave6_hz / std::pow(2.0, 6 - kTuneOctave) + 0.5));
}

}  // namespace

void Speaker::PlayTone(int frequency_hz, double duration_ticks) {
  const double units = std::round(duration_ticks * kUnitsPerTick);
  if (!(units > 0)) return;
  // In Foreground mode a tone that waits for the queue's last note follows it at once, as the
  // speaker plays a queue: however late the host comes back from the wait, the two sound as one.
  const bool follows = mode_ == MusicMode::kForeground && host_.TickTime() < queue_end_;
  if (mode_ == MusicMode::kForeground) clock_.WaitUntil(QueueEnd());
  host_.OnTone(frequency_hz, duration_ticks);
  Queue(frequency_hz, units / kUnitsPerTick, 1.0, follows);
}

void Speaker::Beep() {
  clock_.WaitUntil(QueueEnd());
  host_.OnBell();
}

void Speaker::PlayGameOverTune() {
  mode_ = MusicMode::kBackground;
  host_.OnTune();
  for (int octave6_hz : kTuneOctave6Hz) {
    Queue(TuneFrequency(octave6_hz), kTuneNoteSeconds * kTicksPerSecond, kTuneSoundFraction, false);
  }
}

void Speaker::Queue(int frequency_hz, double length_ticks, double sound_fraction, bool follows) {
  Note note;
  note.frequency_hz = frequency_hz;
  note.start_ticks = follows ? queue_end_ : std::max(host_.TickTime(), queue_end_);
  note.end_ticks = note.start_ticks + length_ticks;
  note.sound_end_ticks =
      sound_fraction == 1.0 ? note.end_ticks : note.start_ticks + length_ticks * sound_fraction;
  queue_end_ = note.end_ticks;
  host_.OnNote(note);
}

}  // namespace kelvara
