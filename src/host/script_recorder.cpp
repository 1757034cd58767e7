/*
 * Turns a player's input into script lines, held without a stamp in pending_ until the wait they
 * came in ends, then handed to the sink together. Every wait on the clock must be reported, even
 * one without input, because steps_ counts them to form the stamps.
 */
#include "host/script_recorder.h"

#include <utility>

#include "host/time_of_day.h"

namespace kelvara {

ScriptRecorder::ScriptRecorder(RecordingSink sink, int start_time_of_day, bool mouse)
    : sink_(std::move(sink)) {
  sink_("# kelvara --time " + FormatTimeOfDay(start_time_of_day) + (mouse ? "" : " --no-mouse") +
        "\n# recording format " + std::to_string(kRecordingFormat) + '\n');
}

void ScriptRecorder::Key(kelvara::Key key) { pending_.push_back("key " + ScriptKeyName(key)); }

void ScriptRecorder::Click(int x, int y, int button) {
  pending_.push_back("click " + std::to_string(x) + " " + std::to_string(y) +
                     (button == 0 ? " left" : " right"));
  // The click line carries its own place, so an earlier move need not be written.
  pointer_moved_ = false;
}

void ScriptRecorder::Pointer(int /*x*/, int /*y*/) { pointer_moved_ = true; }

void ScriptRecorder::ClockWaitEnds(uint32_t on_time_tick, uint32_t tick, const Mouse& mouse) {
  if (tick != on_time_tick) {
    // Next does not count the wait: the second one due in tick 100, ending first in 103, gives
    // "late 100:1 103", and its input is stamped 103:0.
    sink_("late " + std::to_string(on_time_tick) + ":" + std::to_string(steps_.Next(on_time_tick)) +
          " " + std::to_string(tick) + '\n');
  }
  const uint32_t step = steps_.Ended(tick);
  Write(std::to_string(tick) + ":" + std::to_string(step), mouse);
}

void ScriptRecorder::InputWaitEnds(double tick_time, const Mouse& mouse) {
  if (!pending_.empty()) Write(ScriptTime(tick_time), mouse);
}

void ScriptRecorder::Write(const std::string& stamp, const Mouse& mouse) {
  if (pending_.empty() && !mouse.HasPresses()) return;
  if (pointer_moved_) {
    const Point at = mouse.MouseGetPosition();
    pending_.push_back("move " + std::to_string(at.x) + " " + std::to_string(at.y));
    pointer_moved_ = false;
  }
  if (pending_.empty()) return;
  std::string lines = "at " + stamp + ' ' + pending_.front() + '\n';
  // Only the first line bears the stamp; the rest share it.
  for (std::size_t i = 1; i < pending_.size(); ++i) lines += "and " + pending_[i] + '\n';
  sink_(lines);
  pending_.clear();
}

}  // namespace kelvara
