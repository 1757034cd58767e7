// Plays a recording into the machine on a host's own clock: the window's and the page's
// replays. It hands each input over as the headless host does, at the end of the wait on the
// clock its stamp names, or at a wait for input once its moment has come, so that the game
// plays as it did when it was recorded; the host sleeps until that moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/script.h"

namespace kelvara {

// The fastest a replay plays at a given pace: 16 times the game's own.
inline constexpr int kMaxSpeed = 16;

class Machine;
class ScriptRecorder;

// A recording to watch, as --record and the page write it.
struct Recording {
  RecordingHeader header;
  std::vector<ScriptLine> lines;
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

class ScriptFeed {
 public:
  // Screenshot and dump lines are left out; the mouse lines too without a mouse. A recorder,
  // when given, is told of every input typed, as of the player's (not owned).
  ScriptFeed(const std::vector<ScriptLine>& lines, bool mouse, ScriptRecorder* recorder = nullptr);

  // A wait on the clock ended in this tick: types what has come due.
  void ClockWaitEnds(Machine& machine, uint32_t tick);
  // At a wait for input: the moment (in ticks) when the next input comes, or none when the
  // recording is used up.
  [[nodiscard]] std::optional<double> NextInputTime(double now);
  // At a wait for input in this tick, once that moment has come: hands over the next input,
  // and those that came with it.
  void HandOver(Machine& machine, uint32_t tick);
  [[nodiscard]] bool Ended();

 private:
  [[nodiscard]] const ScriptLine* Next();
  void Type(Machine& machine, const ScriptLine& line);

  ScriptRecorder* recorder_;
  std::vector<ScriptLine> lines_;
  std::size_t next_ = 0;
  std::optional<uint64_t> waited_;  // as in the headless host
  uint32_t last_input_tick_ = 0;
  uint32_t tick_ = 0;  // the tick of the last wait's end
  ClockSteps steps_;
};

}  // namespace kelvara
