/*
 * Turns the input of a host's wait into stamped script lines. Key and Click queue theirs in
 * pending_, Pointer only notes a position, and the end of the wait has Write hand the queue to the
 * sink in one call.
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
  // The click line itself puts the pointer here on replay, so it needs no move line.
  pointer_x_ = written_x_ = x;
  pointer_y_ = written_y_ = y;
}

void ScriptRecorder::Pointer(int x, int y) {
  pointer_x_ = x;
  pointer_y_ = y;
}

void ScriptRecorder::ClockWaitEnds(uint32_t tick, bool presses) {
  // Counted even when nothing gets written, because the replay counts every clock wait too.
  const uint32_t step = steps_.Ended(tick);
  Write(std::to_string(tick) + ":" + std::to_string(step), presses);
}

void ScriptRecorder::InputWaitEnds(double tick_time) { Write(ScriptTime(tick_time), false); }

void ScriptRecorder::Write(const std::string& stamp, bool presses) {
  if (pending_.empty() && !presses) return;
  if (pointer_x_ != written_x_ || pointer_y_ != written_y_) {
    // Queued last: a click at 10 20, then the pointer at 30 40, gives `click 10 20 left` and `and
    // move 30 40`.
    pending_.push_back("move " + std::to_string(pointer_x_) + " " + std::to_string(pointer_y_));
    written_x_ = pointer_x_;
    written_y_ = pointer_y_;
  }
  if (pending_.empty()) return;
  std::string lines = "at " + stamp + ' ' + pending_.front() + '\n';
  for (std::size_t i = 1; i < pending_.size(); ++i) lines += "and " + pending_[i] + '\n';
  sink_(lines);
  pending_.clear();
}

}  // namespace kelvara
