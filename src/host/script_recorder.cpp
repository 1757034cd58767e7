#include "host/script_recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/script.h"
#include "host/time_of_day.h"

namespace kelvara {

ScriptRecorder::ScriptRecorder(std::ostream& out, int start_time_of_day, bool mouse) : out_(out) {
  out_ << "# kelvara --time " << FormatTimeOfDay(start_time_of_day) << (mouse ? "" : " --no-mouse")
       << '\n'
       << std::flush;
}

void ScriptRecorder::RecordKey(uint32_t tick, Key key) {
  if (const std::optional<std::string> name = ScriptKeyName(key)) {
    Line(tick, "key " + *name);
    return;
  }
  // Not typed on replay, so it does not count as the input the next wait starts from.
  out_ << "# a key the script cannot type: character " << int{key.character} << ", scan code "
       << int{key.scan} << '\n'
       << std::flush;
}

void ScriptRecorder::RecordClick(uint32_t tick, int x, int y, int button) {
  Line(tick,
       "click " + std::to_string(x) + " " + std::to_string(y) + (button == 0 ? " left" : " right"));
}

void ScriptRecorder::Line(uint32_t tick, const std::string& input) {
  // Every input gets its wait, 0 included: without one the replay would hand it over only at
  // the game's next wait for input, not at the tick it came.
  out_ << "wait " << tick - last_tick_ << '\n' << input << '\n' << std::flush;
  last_tick_ = tick;
}

}  // namespace kelvara
