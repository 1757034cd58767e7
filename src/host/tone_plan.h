// The speaker for an output that sounds tones itself, as the browser's oscillators do: as the
// notes come, which stretches of tone to start and which to stop early, so that it sounds as
// ToneSynth renders the same notes (SpeakerPieces, and the same rise and fall).
#pragma once

#include <cstdint>
#include <vector>

#include "device/host.h"

namespace kelvara {

// A stretch of one note's tone: its pitch, and its height (0 to 1) at ticks, to run straight
// from one to the next; it starts at the first tick and stops at the last.
struct ToneStart {
  int id = 0;
  int frequency_hz = 0;
  bool of_new_note = false;  // a stretch of the note just added
  std::vector<double> ticks;
  std::vector<double> gains;
};

// A stretch started before stops at this tick instead (at once when it has passed).
struct ToneStop {
  int id = 0;
  double at_ticks = 0;
};

struct ToneChanges {
  std::vector<ToneStop> stops;
  std::vector<ToneStart> starts;
};

class TonePlan {
 public:
  // Adds a note (one without a pitch or a length adds nothing) and forgets the notes that
  // ended before now_ticks.
  ToneChanges Add(const Note& note, double now_ticks);

 private:
  struct Sent {
    uint64_t note = 0;  // the note's serial number
    double from_ticks = 0;
    double to_ticks = 0;
    int id = 0;
  };

  std::vector<Note> notes_;  // in order of start
  std::vector<uint64_t> serials_;
  std::vector<Sent> sent_;
  uint64_t next_serial_ = 0;
  int next_id_ = 0;
};

}  // namespace kelvara
