/*
 * Checks a recording's text whole, then plays its lines into the machine's keyboard and mouse.
 * Next holds one line in next_ until Type or a skip empties it, so asking again gives the same
 * line. The host calls ClockWaitEnds once for each wait on the clock, since steps_ counts them to
 * match the stamps. At a wait for input it asks NextInputTime, then calls HandOver once that
 * moment has come.
 */
#include "host/script_feed.h"

#include <algorithm>
#include <cmath>

#include "device/machine.h"
#include "host/script_recorder.h"

namespace kelvara {

void CheckRecordingFormat(const RecordingHeader& header) {
  // Tested on its own, because kUnknownFormat is -1 and would pass the comparison below; format 0,
  // a header without a format line, is accepted.
  if (header.format == kUnknownFormat) {
    throw RecordingError("of no recording format this game reads (\"" +
                         Printable(header.format_text) + "\" is not a whole number from 1)");
  }
  if (header.format > kRecordingFormat) {
    throw RecordingError("made by a newer version of the game (recording format " +
                         Printable(header.format_text) + ")");
  }
}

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
  // Comes before the lines are parsed, so that a newer recording with lines unknown here is
  // reported as newer, not as damaged.
  CheckRecordingFormat(*header);
  recording.header = *header;
  try {
    ScriptText every_line{std::string(text)};
    while (every_line.Next()) {
    }
  } catch (const ScriptError& error) {
    throw RecordingError(std::string("damaged: ") + error.what());
  }
  recording.lines = std::string(text);
  return recording;
}

ScriptFeed::ScriptFeed(std::string lines, bool mouse, ScriptRecorder* recorder)
    : recorder_(recorder), mouse_(mouse), reader_(std::move(lines)) {}

const ScriptLine* ScriptFeed::Next() {
  while (!next_) {
    try {
      next_ = reader_.Next();
    } catch (const ScriptError&) {
      // An empty reader makes this call and every later one return null, so a malformed line ends
      // the replay without an exception.
      reader_ = ScriptText();
    }
    if (!next_) return nullptr;
    const ScriptKind kind = next_->kind;
    // Waits in a row add up until an input is typed: 5 then 3 make the next one due 8 ticks after
    // the last.
    if (kind == ScriptKind::kWait) waited_ = waited_.value_or(0) + next_->ticks;
    if (kind == ScriptKind::kWait || kind == ScriptKind::kScreenshot || kind == ScriptKind::kDump ||
        (!mouse_ && (kind == ScriptKind::kClick || kind == ScriptKind::kMove))) {
      next_.reset();
    }
  }
  return &*next_;
}

bool ScriptFeed::Ended() { return Next() == nullptr; }

const ScriptLine* ScriptFeed::NextInput() {
  const ScriptLine* line = Next();
  while (line != nullptr && line->kind == ScriptKind::kLate) {
    next_.reset();
    line = Next();
  }
  return line;
}

uint64_t ScriptFeed::ClockWaitEnds(Machine& machine, uint64_t tick) {
  for (const ScriptLine* line = Next(); line != nullptr && line->kind == ScriptKind::kLate;
       line = Next()) {
    // With "late 100:0 103", the first wait to end in tick 100 returns 103 and is counted below in
    // tick 103, as the recorder counted it.
    if (steps_.Names(*line->at, tick)) {
      tick = std::max<uint64_t>(tick, line->ticks);
      next_.reset();
      break;
    }
    if (!steps_.Stale(*line->at, tick)) break;
    next_.reset();
  }
  const bool new_tick = tick != tick_;
  tick_ = tick;
  steps_.Ended(tick);
  for (const ScriptLine* line = Next(); line != nullptr; line = Next()) {
    if (line->kind == ScriptKind::kLate) break;  // a later wait's
    // An unstamped input comes here only after a wait line and in a tick other than the last
    // wait's; otherwise it stays for a later wait.
    const bool due = line->at ? steps_.Due(*line->at)
                              : new_tick && waited_ && tick >= last_input_tick_ + *waited_;
    if (!due) break;
    Type(machine, *line);
  }
  return tick;
}

std::optional<double> ScriptFeed::NextInputTime(double now) {
  const ScriptLine* line = NextInput();
  if (line == nullptr) return std::nullopt;
  if (line->at) return line->at->busy ? double(line->at->tick) : line->at->time;
  if (waited_) {
    const uint64_t due = std::min<uint64_t>(last_input_tick_ + *waited_, kLastStampTick);
    return std::max(now, static_cast<double>(due));
  }
  return now;
}

void ScriptFeed::HandOver(Machine& machine, uint64_t tick) {
  tick_ = tick;
  const ScriptLine* line = NextInput();
  if (line == nullptr) return;
  Type(machine, *line);
  for (line = Next(); line != nullptr && line->joined; line = Next()) Type(machine, *line);
}

void ScriptFeed::Type(Machine& machine, const ScriptLine& typed) {
  // Copied first, since typed refers to the line inside next_, which the reset destroys.
  const ScriptLine line = typed;
  next_.reset();
  switch (line.kind) {
    case ScriptKind::kKey:
      machine.keyboard.Push(line.key);
      if (recorder_ != nullptr) recorder_->Key(line.key);
      break;
    case ScriptKind::kClick: {
      machine.mouse.MoveTo(line.x, line.y);
      machine.mouse.Press(line.button);
      // The recorder is given the place the driver reports, not the line's.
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
