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

  // A wait on the clock (WaitForTick, WaitForTime) ends in this tick; presses: the mouse
  // driver holds presses the game has not taken.
  void ClockWaitEnds(uint32_t tick, bool presses);
  // A wait for input ends at this moment of the fine clock.
  void InputWaitEnds(double tick_time);

 private:
  // Writes the wait's input with its stamp, and the pointer's last place after it when it
  // moved. The game reads that place only when it takes presses, and every press brings its
  // own, so a move alone is written only while presses wait (a busy stretch after a click);
  // otherwise it waits for the next input.
  void Write(const std::string& stamp, bool presses);

  RecordingSink sink_;
  ClockSteps steps_;
  std::vector<std::string> pending_;  // inputs without their stamp
  int pointer_x_ = -1;                // where the pointer is now, -1 before it moved
  int pointer_y_ = -1;
  int written_x_ = -1;  // where the recording has put it
  int written_y_ = -1;
};

}  // namespace kelvara
