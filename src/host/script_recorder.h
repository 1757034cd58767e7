// Writes what the player typed and clicked in the window as a script for the headless host,
// with the ticks between inputs, so that a session can be replayed exactly for a bug report:
//   kelvara --headless --time HH:MM:SS --script FILE
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "device/keyboard.h"

namespace kelvara {

class ScriptRecorder {
 public:
  // Writes the script to out, each line as it comes (flushed).
  ScriptRecorder(std::ostream& out, int start_time_of_day, bool mouse);

  void RecordKey(uint32_t tick, Key key);
  void RecordClick(uint32_t tick, int x, int y, int button);

 private:
  void Line(uint32_t tick, const std::string& input);

  std::ostream& out_;
  uint32_t last_tick_ = 0;
};

}  // namespace kelvara
