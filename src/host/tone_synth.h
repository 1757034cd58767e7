// The speaker as every host with a sound output plays it: the loudness setting, the console
// bell's shape, and the note timeline turned into samples (a square wave with band-limited
// edges and a short rise and fall, so that the tones sound like the speaker without its harsh
// aliasing or clicks). Each sample is worked out from the tick time it stands for, so the wave
// never depends on how the output happened to be cut into buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "device/host.h"

namespace kelvara {

// The player's loudness setting: 0 is silent, 100 the loudest. The default sits beside the
// sounds of other desktop programs rather than above them.
inline constexpr int kMinVolume = 0;
inline constexpr int kMaxVolume = 100;
inline constexpr int kDefaultVolume = 68;

// The square wave's height for a volume, as a fraction of full scale (a square wave's RMS
// level equals its height): 0.25 at 100 (-12 dBFS), and falling with the cube of the setting,
// which the ear hears as even steps: about -22 dBFS at the default, -30 dBFS at 50.
[[nodiscard]] double VolumeAmplitude(int volume);
// A volume as the player writes it: a whole number from kMinVolume to kMaxVolume, or nothing.
[[nodiscard]] std::optional<int> ParseVolume(std::string_view text);

// The console bell: the tone a PC's BIOS beeped with (divisor 1331) for an eighth of a second.
inline constexpr int kBellHz = 896;
inline constexpr double kBellTicks = 0.125 * kTicksPerSecond;
// The silence between two bells rung in a row.
inline constexpr double kBellGapTicks = 0.0625 * kTicksPerSecond;

// Places the bells on the timeline. The game rings a bell and goes on at once (its waits do
// not count the bell), so two bells rung in a row would sound as one: a bell rung while the
// one before it still sounds waits for it and a short silence, and each is as long as one.
class BellTimeline {
 public:
  // The note of a bell rung at now_ticks.
  [[nodiscard]] Note Ring(double now_ticks);

 private:
  double free_from_ticks_ = std::numeric_limits<double>::lowest();
};

// One speaker: where notes overlap, the one that starts later sounds, and an earlier one that
// outlasts it sounds on after it; of two that start together, the one added later sounds.
// A piece is a stretch of one note's own sound, from_ticks to to_ticks.
struct TonePiece {
  std::size_t note = 0;  // its index in the notes given
  double from_ticks = 0;
  double to_ticks = 0;
};
// notes: in the order of their start, equal starts in the order they were added.
[[nodiscard]] std::vector<TonePiece> SpeakerPieces(const std::vector<Note>& notes);

// A tone's rise and fall, so that it starts and stops without a click: its height (0 to 1)
// at seconds into a tone of length_seconds.
[[nodiscard]] double ToneEnvelope(double seconds, double length_seconds);
// The ticks from from_ticks to to_ticks of the note (both included) between which its
// envelope runs in straight lines.
[[nodiscard]] std::vector<double> EnvelopeBends(const Note& note, double from_ticks,
                                                double to_ticks);

class ToneSynth {
 public:
  // amplitude: the square wave's height as a fraction of full scale (VolumeAmplitude).
  ToneSynth(int sample_rate, double amplitude)
      : sample_rate_(sample_rate), amplitude_(amplitude * 32767) {}

  // Notes may come in any order; where two overlap, the later start sounds (one speaker).
  void Add(const Note& note);
  // Fills count samples, the first at tick first_tick and each next one ticks_per_sample
  // later, and forgets the notes that ended before the first.
  void Render(int16_t* samples, int count, double first_tick, double ticks_per_sample);
  // True when no note sounds anywhere from from_tick to to_tick.
  [[nodiscard]] bool Silent(double from_tick, double to_tick) const;
  // Where the first note still to be played starts.
  [[nodiscard]] std::optional<double> FirstStart() const;
  // Where the first note that starts at from_tick or later starts.
  [[nodiscard]] std::optional<double> FirstStartFrom(double from_tick) const;

 private:
  void RenderPiece(const Note& note, const TonePiece& piece, int16_t* samples, int count,
                   double first_tick, double ticks_per_sample) const;

  int sample_rate_;
  double amplitude_;         // in sample units
  std::vector<Note> notes_;  // in order of start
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
  void Restart() {
    started_ = false;
    silent_from_tick_ = std::numeric_limits<double>::infinity();
  }

 private:
  double ticks_per_sample_;
  double delay_ticks_;
  bool started_ = false;
  double next_tick_ = 0;
  // Where the silence the output has played since its last sound began; infinity while a
  // tone sounds.
  double silent_from_tick_ = std::numeric_limits<double>::infinity();
};

}  // namespace kelvara
