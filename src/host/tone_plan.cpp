/*
 * Turns each added note into the difference between what the output was already told to sound and
 * what it should sound now. Add drops finished notes, inserts the new one by its start, has
 * SpeakerPieces settle the overlaps afresh, and matches the result against sent_, the stretches
 * handed out so far. notes_ and serials_ run in parallel and must be changed together.
 */
#include "host/tone_plan.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "host/tone_synth.h"

namespace kelvara {

ToneChanges TonePlan::Add(const Note& note, double now_ticks) {
  std::size_t gone = 0;
  while (gone < notes_.size() && notes_[gone].sound_end_ticks < now_ticks) {
    // Stretches of a forgotten note go too, or the last loop would report them as stops.
    std::erase_if(sent_, [&](const Sent& sent) { return sent.note == serials_[gone]; });
    ++gone;
  }
  notes_.erase(notes_.begin(), notes_.begin() + static_cast<std::ptrdiff_t>(gone));
  serials_.erase(serials_.begin(), serials_.begin() + static_cast<std::ptrdiff_t>(gone));
  ToneChanges changes;
  if (note.frequency_hz <= 0 || note.sound_end_ticks <= note.start_ticks) return changes;
  const auto at =
      std::upper_bound(notes_.begin(), notes_.end(), note.start_ticks,
                       [](double start, const Note& other) { return start < other.start_ticks; });
  const auto index = std::distance(notes_.begin(), at);
  notes_.insert(at, note);
  // Indices shift as notes come and go, so sent stretches refer to their note by serial.
  const uint64_t serial = next_serial_++;
  serials_.insert(serials_.begin() + index, serial);

  // A new note only takes time from the others: a stretch sent before stays, ends earlier,
  // or goes; what is left of a note after the new one is a stretch of its own.
  std::vector<Sent> kept;
  for (const TonePiece& piece : SpeakerPieces(notes_)) {
    const uint64_t of = serials_[piece.note];
    // Comparing doubles exactly works because stretch bounds are copied from note bounds, never
    // computed.
    const auto sent = std::find_if(sent_.begin(), sent_.end(), [&](const Sent& before) {
      return before.note == of && before.from_ticks == piece.from_ticks;
    });
    if (sent != sent_.end()) {
      if (piece.to_ticks < sent->to_ticks) changes.stops.push_back({sent->id, piece.to_ticks});
      kept.push_back({of, piece.from_ticks, piece.to_ticks, sent->id});
      sent_.erase(sent);
      continue;
    }
    const Note& sounding = notes_[piece.note];
    ToneStart start;
    start.id = next_id_++;
    start.frequency_hz = sounding.frequency_hz;
    start.of_new_note = of == serial;
    start.ticks = EnvelopeBends(sounding, piece.from_ticks, piece.to_ticks);
    const double length_seconds =
        (sounding.sound_end_ticks - sounding.start_ticks) * kSecondsPerTick;
    // Heights count from the note's own start, so a stretch resumed mid-note enters at full height
    // instead of rising again.
    for (const double tick : start.ticks) {
      start.gains.push_back(
          ToneEnvelope((tick - sounding.start_ticks) * kSecondsPerTick, length_seconds));
    }
    changes.starts.push_back(std::move(start));
    kept.push_back({of, piece.from_ticks, piece.to_ticks, changes.starts.back().id});
  }
  // Whatever found no match is cancelled at its own start. With 0-100 and 40-60 sent, a new note
  // 50-70 moves the first note's tail from 60 to 70: the old tail stops at 60 and a new one starts
  // at 70.
  for (const Sent& gone : sent_) changes.stops.push_back({gone.id, gone.from_ticks});
  sent_ = std::move(kept);
  return changes;
}

}  // namespace kelvara
