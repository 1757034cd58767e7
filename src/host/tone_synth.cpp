#include "host/tone_synth.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kelvara {
namespace {

// The height at the loudest setting: a quarter of full scale.
constexpr double kLoudestAmplitude = 0.25;
// Rise and fall of each tone, short against the game's shortest tone of about 5 ms.
constexpr double kEdgeSeconds = 0.0005;
// Drift beyond which the output is put back on the clock even in the middle of a tone.
constexpr double kJumpSeconds = 0.05;

// The correction that takes the step out of a naive square wave near each edge (a polynomial
// band-limited step); t is the phase in cycles, dt the phase advance per sample.
double EdgeCorrection(double t, double dt) {
  // Just after an edge the correction climbs from -1 at t = 0 to 0 at t = dt, so a level of 1
  // starts from 0 at the edge itself.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  // Just before an edge it climbs from 0 to 1, bringing a level of -1 up to the same 0, so the two
  // sides meet.
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double SquareSample(double phase, double dt) {
  double value = phase < 0.5 ? 1.0 : -1.0;
  value += EdgeCorrection(phase, dt);
  // The falling edge lies at phase 0.5; shifting by half a cycle puts it at 0 for EdgeCorrection,
  // and it is subtracted because the step goes down.
  double half = phase + 0.5;
  if (half >= 1.0) half -= 1.0;
  value -= EdgeCorrection(half, dt);
  return value;
}

}  // namespace

double VolumeAmplitude(int volume) {
  const double setting =
      static_cast<double>(std::clamp(volume, kMinVolume, kMaxVolume)) / kMaxVolume;
  return kLoudestAmplitude * setting * setting * setting;
}

std::optional<int> ParseVolume(std::string_view text) {
  int volume = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), volume);
  // Trailing characters, as in "50%", leave ptr short of the end, and a number too large for int
  // comes back as an error.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
      volume < kMinVolume || volume > kMaxVolume) {
    return std::nullopt;
  }
  return volume;
}

Note BellTimeline::Ring(double now_ticks) {
  Note bell;
  bell.frequency_hz = kBellHz;
  // A bell rung 0.05 s after one that began at 0 starts at 0.1875 s: 0.125 s of sound and 0.0625 s
  // of silence come first.
  bell.start_ticks = std::max(now_ticks, free_from_ticks_);
  bell.sound_end_ticks = bell.start_ticks + kBellTicks;
  bell.end_ticks = bell.sound_end_ticks + kBellGapTicks;
  free_from_ticks_ = bell.end_ticks;
  return bell;
}

// Pieces come out grouped by note, not in order of time: notes 0-10 and 4-6 give 0-4 and 6-10 for
// the first, then 4-6 for the second.
std::vector<TonePiece> SpeakerPieces(const std::vector<Note>& notes) {
  std::vector<TonePiece> pieces;
  std::vector<TonePiece> left;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    left.assign(1, {i, notes[i].start_ticks, notes[i].sound_end_ticks});
    // Every note after it starts no earlier, and takes its own stretch away.
    for (std::size_t later = i + 1; later < notes.size() && !left.empty(); ++later) {
      const Note& over = notes[later];
      // The pieces in left are in order of time and later notes start no earlier than this one, so
      // none of them can reach the note either.
      if (over.start_ticks >= left.back().to_ticks) break;
      std::vector<TonePiece> kept;
      for (const TonePiece& piece : left) {
        if (over.start_ticks >= piece.to_ticks || over.sound_end_ticks <= piece.from_ticks) {
          kept.push_back(piece);
          continue;
        }
        // Both tests can hold, which splits the piece in two; when neither does, the piece is
        // wholly covered and vanishes.
        if (over.start_ticks > piece.from_ticks)
          kept.push_back({i, piece.from_ticks, over.start_ticks});
        if (over.sound_end_ticks < piece.to_ticks)
          kept.push_back({i, over.sound_end_ticks, piece.to_ticks});
      }
      left = std::move(kept);
    }
    pieces.insert(pieces.end(), left.begin(), left.end());
  }
  return pieces;
}

// The lowest of the rise, full height and the fall wins. A tone shorter than both edges together
// never gets to 1: one of 0.4 ms peaks at 0.4 in its middle.
double ToneEnvelope(double seconds, double length_seconds) {
  return std::max(
      0.0, std::min({1.0, seconds / kEdgeSeconds, (length_seconds - seconds) / kEdgeSeconds}));
}

std::vector<double> EnvelopeBends(const Note& note, double from_ticks, double to_ticks) {
  const double edge = kEdgeSeconds * kTicksPerSecond;
  const double length = note.sound_end_ticks - note.start_ticks;
  std::vector<double> bends{from_ticks};
  const auto bend = [&](double tick) {
    if (tick > from_ticks && tick < to_ticks) bends.push_back(tick);
  };
  // Rise and fall cross before full height is reached, so the only bend is the peak in the middle.
  if (length < 2 * edge) {
    bend(note.start_ticks + length / 2);
  } else {
    bend(note.start_ticks + edge);
    bend(note.sound_end_ticks - edge);
  }
  bends.push_back(to_ticks);
  return bends;
}

void ToneSynth::Add(const Note& note) {
  if (note.frequency_hz <= 0 || note.sound_end_ticks <= note.start_ticks) return;
  // upper_bound places a note after those with an equal start, the order by which SpeakerPieces
  // lets the one added later sound.
  auto at =
      std::upper_bound(notes_.begin(), notes_.end(), note.start_ticks,
                       [](double start, const Note& other) { return start < other.start_ticks; });
  notes_.insert(at, note);
}

void ToneSynth::Render(int16_t* samples, int count, double first_tick, double ticks_per_sample) {
  std::fill(samples, samples + count, int16_t{0});
  // Only the leading run of ended notes goes; one that ended behind a longer note stays until that
  // is over. Forgotten notes cannot be rendered again, so buffers should move forward in time.
  notes_.erase(notes_.begin(), std::find_if(notes_.begin(), notes_.end(), [&](const Note& note) {
                 return note.sound_end_ticks >= first_tick;
               }));
  const double last_tick = first_tick + count * ticks_per_sample;
  for (const TonePiece& piece : SpeakerPieces(notes_)) {
    if (piece.from_ticks >= last_tick || piece.to_ticks <= first_tick) continue;
    RenderPiece(notes_[piece.note], piece, samples, count, first_tick, ticks_per_sample);
  }
}

void ToneSynth::RenderPiece(const Note& note, const TonePiece& piece, int16_t* samples, int count,
                            double first_tick, double ticks_per_sample) const {
  // Both bounds round up and end is exclusive, so pieces that touch never share a sample: one from
  // sample position 2.3 to 5.0 fills 3 and 4, and the next begins at 5.
  const int first =
      std::max(0, static_cast<int>(std::ceil((piece.from_ticks - first_tick) / ticks_per_sample)));
  const int end = std::min(
      count, static_cast<int>(std::ceil((piece.to_ticks - first_tick) / ticks_per_sample)));
  const double dt = static_cast<double>(note.frequency_hz) / sample_rate_;
  const double length_seconds = (note.sound_end_ticks - note.start_ticks) * kSecondsPerTick;
  for (int i = first; i < end; ++i) {
    // Time counts from the note's start, not the piece's, so a tone that returns after an
    // interruption has the phase and height it would have had without it.
    const double seconds = (first_tick + i * ticks_per_sample - note.start_ticks) * kSecondsPerTick;
    const double cycles = seconds * note.frequency_hz;
    const double phase = cycles - std::floor(cycles);
    samples[i] = static_cast<int16_t>(
        std::lround(amplitude_ * ToneEnvelope(seconds, length_seconds) * SquareSample(phase, dt)));
  }
}

bool ToneSynth::Silent(double from_tick, double to_tick) const {
  return std::none_of(notes_.begin(), notes_.end(), [&](const Note& note) {
    // Touching is not sounding: a note that ends exactly at from_tick leaves the stretch silent.
    return note.start_ticks < to_tick && note.sound_end_ticks > from_tick;
  });
}

std::optional<double> ToneSynth::FirstStart() const {
  if (notes_.empty()) return std::nullopt;
  return notes_.front().start_ticks;
}

std::optional<double> ToneSynth::FirstStartFrom(double from_tick) const {
  const auto at =
      std::lower_bound(notes_.begin(), notes_.end(), from_tick,
                       [](const Note& note, double from) { return note.start_ticks < from; });
  if (at == notes_.end()) return std::nullopt;
  return at->start_ticks;
}

double SampleClock::NextBuffer(double now_ticks, int count, const ToneSynth& synth) {
  const double target = now_ticks - delay_ticks_;
  const double length = count * ticks_per_sample_;
  const double jump = kJumpSeconds * kTicksPerSecond;
  if (!started_) {
    next_tick_ = std::max(std::min(target, synth.FirstStart().value_or(target)), target - jump);
    started_ = true;
  } else if (std::abs(target - next_tick_) > jump ||
             synth.Silent(std::min(target, next_tick_), std::max(target, next_tick_) + length)) {
    next_tick_ = target;
  } else if (const std::optional<double> late =
                 synth.FirstStartFrom(std::max(silent_from_tick_, next_tick_ - jump));
             late && *late < next_tick_) {
    // A note that came after the silence it starts in was played (its sender was held up
    // between reading the clock and adding it): the output goes back to its start, so that it
    // sounds whole, a little late; the next silence puts the output back on the clock.
    next_tick_ = *late;
  }
  const double first = next_tick_;
  next_tick_ += length;
  if (!synth.Silent(first, next_tick_)) {
    silent_from_tick_ = std::numeric_limits<double>::infinity();
  } else if (silent_from_tick_ == std::numeric_limits<double>::infinity()) {
    silent_from_tick_ = first;
  }
  return first;
}

}  // namespace kelvara
