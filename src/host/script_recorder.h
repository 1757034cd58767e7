// Writes what the player typed and clicked as a recording: a script for the headless host in
// which every input is stamped with the moment the game saw it (`at TICK:STEP` or `at TIME`),
// so that the whole game replays exactly, for a bug report or to watch it again:
//   kelvara --replay FILE
//   kelvara --headless --time HH:MM:SS [--no-mouse] --script FILE
// The window, the page and the headless host's tests drive it alike: input as it comes during
// one of the host's waits, then the end of that wait, when the game sees it.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "device/keyboard.h"
#include "device/mouse.h"
#include "host/script.h"

namespace kelvara {

// Where a recording goes: every call hands over whole lines, to be kept at once.
using RecordingSink = std::function<void(std::string_view lines)>;

class ScriptRecorder {
 public:
  // Hands the recording to sink: its first line the time of day and the mouse setting as a
  // command line, its second the format; then each wait's input as the wait ends. The page
  // takes it this way, without the weight of the C++ streams in its download.
  ScriptRecorder(RecordingSink sink, int start_time_of_day, bool mouse);
  // The same into a stream, flushed at every wait (script_recorder_stream.cpp).
  ScriptRecorder(std::ostream& out, int start_time_of_day, bool mouse);

  // Input during a wait: a key typed, a press at the driver's pointer, the pointer moved.
  void Key(Key key);
  void Click(int x, int y, int button);
  void Pointer(int x, int y);

  // A wait on the clock (WaitForTick, WaitForTime) ends in this tick; it would have ended in
  // on_time_tick had it not ended late. The mouse is the driver as the game has it.
  void ClockWaitEnds(uint32_t on_time_tick, uint32_t tick, const Mouse& mouse);
  // A wait for input ends at this moment of the fine clock.
  void InputWaitEnds(double tick_time, const Mouse& mouse);

 private:
  // Writes the wait's input with its stamp, and the pointer's place after it when the player
  // moved it. The game reads that place only when it takes presses, and every press brings its
  // own, so a move alone is written only while presses wait (a busy stretch after a click);
  // otherwise it waits for the next input. The place is the driver's, which the game moves
  // too: the replay's pointer, moved by the same game, then stands where the player's stood.
  void Write(const std::string& stamp, const Mouse& mouse);

  RecordingSink sink_;
  ClockSteps steps_;
  std::vector<std::string> pending_;  // inputs without their stamp
  bool pointer_moved_ = false;        // by the player, since the recording last put it
};

}  // namespace kelvara
