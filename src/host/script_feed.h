// Plays a recording into the machine on a host's own clock: the window's and the page's
// replays. It hands each input over as the headless host does, at the end of the wait on the
// clock its stamp names, or at a wait for input once its moment has come, so that the game
// plays as it did when it was recorded; the host sleeps until that moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/script.h"

namespace kelvara {

// The fastest a replay plays at a given pace: 16 times the game's own.
inline constexpr int kMaxSpeed = 16;

class Machine;
class ScriptRecorder;

// A recording to watch, as --record and the page write it: its text, every line of which has
// been checked. The replay reads its lines as it goes, so that a long one takes no more memory
// than its text.
struct Recording {
  RecordingHeader header;
  std::string lines;
};

// Longer recordings are refused: a whole game of 120 moves is some 20 KiB.
inline constexpr std::size_t kMaxRecordingBytes = 4 << 20;

class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws RecordingError saying why it cannot be watched: not a recording, from a newer
// version, too large, or damaged (its first malformed line).
[[nodiscard]] Recording ReadRecording(std::string_view text);
// Throws RecordingError when the header names a format this game does not read.
void CheckRecordingFormat(const RecordingHeader& header);

class ScriptFeed {
 public:
  // The lines of a recording's text (Recording::lines). Screenshot and dump lines are left
  // out; the mouse lines too without a mouse; a malformed line ends it. A recorder, when
  // given, is told of every input typed, as of the player's (not owned).
  ScriptFeed(std::string lines, bool mouse, ScriptRecorder* recorder = nullptr);

  // Ticks are counted on from 2^32 - 1 without wrapping, as the game's clock goes on.
  // A wait on the clock ends, in this tick when it ends on time: returns the tick it ends in,
  // a later one when the recording says that it ended late, and types what has come due then.
  [[nodiscard]] uint64_t ClockWaitEnds(Machine& machine, uint64_t tick);
  // At a wait for input: the moment (in ticks) when the next input comes, or none when the
  // recording is used up. Waits that add up past the last tick a stamp can name end there, as
  // in the headless host.
  [[nodiscard]] std::optional<double> NextInputTime(double now);
  // At a wait for input in this tick, once that moment has come: hands over the next input,
  // and those that came with it.
  void HandOver(Machine& machine, uint64_t tick);
  [[nodiscard]] bool Ended();

 private:
  [[nodiscard]] const ScriptLine* Next();
  // The next input, passing over the `late` lines of waits that have gone by.
  [[nodiscard]] const ScriptLine* NextInput();
  void Type(Machine& machine, const ScriptLine& typed);

  ScriptRecorder* recorder_;
  bool mouse_;
  ScriptText reader_;
  std::optional<ScriptLine> next_;  // read and not yet typed
  std::optional<uint64_t> waited_;  // as in the headless host
  uint64_t last_input_tick_ = 0;
  uint64_t tick_ = 0;  // the tick of the last wait's end
  ClockSteps steps_;
};

}  // namespace kelvara
