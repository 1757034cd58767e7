/*
 * Checks a recording's text and plays its inputs into the machine's keyboard and mouse at the
 * host's waits. ClockWaitEnds types what has come due while the game is busy; at a wait for input
 * the host asks NextInputTime for the moment, then calls HandOver. Both ways go through Next,
 * which turns wait lines into a delay, and Type, which moves on and clears that delay.
 */
#include "host/script_feed.h"

#include <cmath>

#include "device/machine.h"
#include "host/script_recorder.h"

namespace kelvara {

Recording ReadRecording(std::string_view text) {
  if (text.size() > kMaxRecordingBytes) {
    throw RecordingError("too large: more than " + std::to_string(kMaxRecordingBytes >> 20) +
                         " MiB");
  }
  Recording recording;
  const std::optional<RecordingHeader> header = ReadRecordingHeader(text);
  if (!header) {
    throw RecordingError("not a recording: its first line is not \"# kelvara --time HH:MM:SS\"");
  }
  // Checked before the lines are parsed, so that a newer recording is refused as newer and not as
  // damaged.
  if (header->format > kRecordingFormat) {
    throw RecordingError("made by a newer version of the game (recording format " +
                         std::to_string(header->format) + ")");
  }
  recording.header = *header;
  try {
    recording.lines = ParseScript(text);
  } catch (const ScriptError& error) {
    throw RecordingError(std::string("damaged: ") + error.what());
  }
  return recording;
}

ScriptFeed::ScriptFeed(const std::vector<ScriptLine>& lines, bool mouse, ScriptRecorder* recorder)
    : recorder_(recorder) {
  for (const ScriptLine& line : lines) {
    if (line.kind == ScriptKind::kScreenshot || line.kind == ScriptKind::kDump) continue;
    if (!mouse && (line.kind == ScriptKind::kClick || line.kind == ScriptKind::kMove)) continue;
    lines_.push_back(line);
  }
}

// Consecutive waits add up: `wait 5` then `wait 3` make an unstamped input due 8 ticks after the
// last one. Asking again adds nothing, as each wait line is passed once.
const ScriptLine* ScriptFeed::Next() {
  while (next_ < lines_.size() && lines_[next_].kind == ScriptKind::kWait) {
    waited_ = waited_.value_or(0) + lines_[next_].ticks;
    ++next_;
  }
  return next_ < lines_.size() ? &lines_[next_] : nullptr;
}

bool ScriptFeed::Ended() { return Next() == nullptr; }

void ScriptFeed::ClockWaitEnds(Machine& machine, uint32_t tick) {
  // Compared before tick_ is overwritten: an unstamped input comes only at the first wait that
  // ends in a new tick, and only after a wait line.
  const bool new_tick = tick != tick_;
  tick_ = tick;
  steps_.Ended(tick);
  for (const ScriptLine* line = Next(); line != nullptr; line = Next()) {
    const bool due = line->at ? steps_.Due(*line->at)
                              : new_tick && waited_ && tick >= last_input_tick_ + *waited_;
    if (!due) break;
    Type(machine, *line);
  }
}

std::optional<double> ScriptFeed::NextInputTime(double now) {
  const ScriptLine* line = Next();
  if (line == nullptr) return std::nullopt;
  // A stamped moment is returned as it stands, even if it is before now; an unstamped one is never
  // earlier than now.
  if (line->at) return line->at->busy ? double(line->at->tick) : line->at->time;
  if (waited_) return std::max(now, static_cast<double>(last_input_tick_ + *waited_));
  return now;
}

void ScriptFeed::HandOver(Machine& machine, uint32_t tick) {
  tick_ = tick;
  const ScriptLine* line = Next();
  if (line == nullptr) return;
  Type(machine, *line);
  for (line = Next(); line != nullptr && line->joined; line = Next()) Type(machine, *line);
}

void ScriptFeed::Type(Machine& machine, const ScriptLine& line) {
  ++next_;
  switch (line.kind) {
    case ScriptKind::kKey:
      machine.keyboard.Push(line.key);
      if (recorder_ != nullptr) recorder_->Key(line.key);
      break;
    case ScriptKind::kClick: {
      machine.mouse.MoveTo(line.x, line.y);
      machine.mouse.Press(line.button);
      // The recorder gets the position the mouse reports after the move, not the line's own.
      const Point at = machine.mouse.MouseGetPosition();
      if (recorder_ != nullptr) recorder_->Click(at.x, at.y, line.button);
      break;
    }
    case ScriptKind::kMove: {
      machine.mouse.MoveTo(line.x, line.y);
      const Point at = machine.mouse.MouseGetPosition();
      if (recorder_ != nullptr) recorder_->Pointer(at.x, at.y);
      break;
    }
    default:
      break;
  }
  last_input_tick_ = tick_;
  waited_.reset();
}

}  // namespace kelvara
