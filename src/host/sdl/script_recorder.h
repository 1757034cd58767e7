// Writes what the player typed and clicked in the window as a script for the headless host,
// with the ticks between inputs, so that a session can be replayed exactly for a bug report:
//   kelvara --headless --time HH:MM:SS --script FILE
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "device/keyboard.h"

namespace kelvara {

// "HH:MM:SS" of seconds since midnight.
[[nodiscard]] std::string FormatTimeOfDay(int seconds);

// The --record file cannot be written: said before any window opens.
struct RecordFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ScriptRecorder {
 public:
  // Throws RecordFileError when the file cannot be written.
  ScriptRecorder(const std::string& path, int start_time_of_day, bool mouse);

  void RecordKey(uint32_t tick, Key key);
  void RecordClick(uint32_t tick, int x, int y, int button);

 private:
  void Line(uint32_t tick, const std::string& input);

  std::ofstream out_;
  uint32_t last_tick_ = 0;
};

}  // namespace kelvara
