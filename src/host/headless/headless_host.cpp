/*
 * Plays a script to the game in simulated time, which moves only when the game waits. NextAction
 * looks ahead in the script; the clock waits run the lines that have come due, and WaitForInput
 * jumps ahead to the next line. RunNextLine delivers that line to the keyboard, the mouse or a
 * file. Script errors and the script's end leave by throwing ProgramEnd.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "device/machine.h"
#include "host/headless/png.h"
#include "host/output_file.h"
#include "host/picture.h"
#include "host/program_signals.h"

namespace kelvara {
namespace {

// As for a malformed script read before the run.
constexpr int kScriptFailureStatus = 2;

// An unstamped picture of the screen is held until the game waits for input, since at a clock wait
// the drawing may be half done.
bool TakenAtInputWait(const ScriptLine& line) {
  return line.kind == ScriptKind::kScreenshot || line.kind == ScriptKind::kDump;
}

}  // namespace

HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(std::move(options)) {}

int HeadlessHost::TimeOfDaySeconds() {
  return TimeOfDayAfter(options_.time_of_day_seconds, TickCount());
}

// Only looks: the line stays in next_line_ until it is run or reset, so repeated calls return the
// same one. Wait lines are added up on the way, 3 and 4 making 7; an empty waited_ means no wait
// line came, unlike a wait of 0. Null means the end of the script.
const ScriptLine* HeadlessHost::NextAction() {
  while (!next_line_) {
    try {
      next_line_ = options_.script.Next();
    } catch (...) {
      script_failure_ = std::current_exception();
      throw ProgramEnd{kScriptFailureStatus};
    }
    if (!next_line_) return nullptr;
    if (next_line_->kind == ScriptKind::kWait) {
      waited_ = waited_.value_or(0) + next_line_->ticks;
      next_line_.reset();
    }
  }
  return &*next_line_;
}

// Waits count from the last input, not from now: after input at tick 100, a wait of 18 is due at
// 118 however much of it the game has used.
uint64_t HeadlessHost::DueTick() const { return last_input_tick_ + waited_.value_or(0); }

void HeadlessHost::SetTick(uint64_t tick) {
  ticks_ = tick;
  now_ = static_cast<double>(tick);
}

// Advances by at most one tick unless a late line moves it further, so a longer wait takes several
// calls. At tick 5, a time of 5.4 only moves now_, while 6.0 or more goes to tick 6.
void HeadlessHost::WaitForTime(double tick_time) {
  EndIfSignalled();
  if (tick_time >= static_cast<double>(ticks_) + 1) {
    WaitForTick();
  } else {
    now_ = std::max(now_, tick_time);
    ClockWaitEnds(false);
  }
}

void HeadlessHost::WaitForTick() {
  EndIfSignalled();
  SetTick(ticks_ + 1);
  ClockWaitEnds(true);
}

void HeadlessHost::ClockWaitEnds(bool new_tick) {
  // A wait that ended late when the script was recorded ends in the same tick here.
  const uint64_t on_time_tick = ticks_;
  for (const ScriptLine* line = NextAction(); line != nullptr && line->kind == ScriptKind::kLate;
       line = NextAction()) {
    if (steps_.Names(*line->at, ticks_)) {
      const uint32_t end = line->ticks;
      next_line_.reset();
      SetTick(end);
      new_tick = true;
      break;
    }
    if (!steps_.Stale(*line->at, ticks_)) break;
    next_line_.reset();
  }
  // Comes after the late lines, so that it gets the tick on which the wait really ended.
  steps_.Ended(ticks_);
  // Input after a wait is typed when its time comes, whatever the game is doing then; a wait
  // at the end of the script ends the run when its time comes.
  while (true) {
    const ScriptLine* line = NextAction();
    if (line != nullptr && line->kind == ScriptKind::kLate) break;  // a later wait's
    if (line != nullptr && line->at) {
      // Stamped lines go by steps_ alone, not by the wait total or by whether a tick began.
      if (!steps_.Due(*line->at)) break;
      RunNextLine();
      continue;
    }
    // A line without a wait before it is left for WaitForInput. Input clears waited_, so the next
    // unstamped line needs its own wait to run here.
    if (!new_tick || !waited_ || ticks_ < DueTick()) break;
    if (line == nullptr) EndOfScript();
    if (TakenAtInputWait(*line)) break;
    RunNextLine();
  }
  if (options_.recorder != nullptr) {
    options_.recorder->ClockWaitEnds(static_cast<uint32_t>(on_time_tick), TickCount(),
                                     machine_->mouse);
  }
}

void HeadlessHost::WaitForInput() {
  EndIfSignalled();
  if (input_wait_hook_) {
    const std::size_t keys = machine_->keyboard.Size();
    const uint64_t mouse = machine_->mouse.Version();
    input_wait_hook_();
    // The hook supplied input itself, so the script is left untouched.
    if (machine_->keyboard.Size() != keys || machine_->mouse.Version() != mouse) return;
  }
  const ScriptLine* line = NextAction();
  // A `late` line left at a wait for input names a wait that never came.
  while (line != nullptr && line->kind == ScriptKind::kLate) {
    next_line_.reset();
    line = NextAction();
  }
  if (line != nullptr && line->at) {
    RunStamped(*line->at);
  } else {
    // Jumps straight to the due tick; a due tick already passed never turns the clock back.
    if (waited_ && ticks_ < DueTick()) {
      SetTick(std::min<uint64_t>(DueTick(), kLastStampTick));
    }
    if (line == nullptr) EndOfScript();
    RunNextLine();
  }
  if (options_.recorder != nullptr) options_.recorder->InputWaitEnds(now_, machine_->mouse);
}

void HeadlessHost::RunStamped(ScriptStamp stamp) {
  // Busy stamps are compared by whole tick, others by exact time; a moment already passed leaves
  // the clock alone.
  if (stamp.busy ? ticks_ < stamp.tick : now_ < stamp.time) {
    SetTick(stamp.tick);
    // SetTick put now_ on the whole tick, so the stamp's exact time is set after it.
    if (!stamp.busy) now_ = stamp.time;
  }
  RunNextLine();
  for (const ScriptLine* next = NextAction(); next != nullptr && next->joined;
       next = NextAction()) {
    RunNextLine();
  }
}

// Callers rely on the throw: they use the line pointer, null here, right after this call.
void HeadlessHost::EndOfScript() {
  Record("end of script");
  throw ProgramEnd{0};
}

// Needs a line in next_line_. It is taken out before it acts, so the following NextAction reads
// on.
void HeadlessHost::RunNextLine() {
  const ScriptLine line = std::move(*next_line_);
  next_line_.reset();
  ScriptRecorder* const recorder = options_.recorder;
  switch (line.kind) {
    case ScriptKind::kKey:
      // A full type-ahead buffer drops the key, as a PC's did.
      machine_->keyboard.Push(line.key);
      if (recorder != nullptr) recorder->Key(line.key);
      break;
    case ScriptKind::kClick:
      if (options_.mouse) {
        machine_->mouse.MoveTo(line.x, line.y);
        machine_->mouse.Press(line.button);
        // Read back because the mouse keeps its own position within limits, and the recorder
        // should get where the pointer ended up.
        const Point at = machine_->mouse.MouseGetPosition();
        if (recorder != nullptr) recorder->Click(at.x, at.y, line.button);
      }
      break;
    case ScriptKind::kMove:
      if (options_.mouse) {
        machine_->mouse.MoveTo(line.x, line.y);
        const Point at = machine_->mouse.MouseGetPosition();
        if (recorder != nullptr) recorder->Pointer(at.x, at.y);
      }
      break;
    case ScriptKind::kScreenshot:
      WriteScreenshot(*machine_, line.file);
      // Returns without touching the wait total, so pictures do not shift the input after them:
      // wait 5, screenshot, wait 5, key puts the key 10 ticks after the last input.
      return;
    case ScriptKind::kDump:
      WriteDump(*machine_, line.file);
      return;
    case ScriptKind::kWait:
    case ScriptKind::kLate:
      return;
  }
  // Reached even when the mouse is off and the click or move did nothing, so the script's timing
  // stays the same.
  last_input_tick_ = ticks_;
  waited_.reset();
}

void HeadlessHost::Record(std::string_view event) {
  std::string line = std::to_string(ticks_);
  line += ' ';
  line += event;
  if (options_.trace != nullptr) *options_.trace << line << '\n';
  if (options_.keep_trace) trace_.push_back(std::move(line));
}

void HeadlessHost::OnExit(int status) {
  TracingHost::OnExit(status);
  if (options_.trace != nullptr) options_.trace->flush();
}

// Raw attributes, one byte per pixel, top row first: 128000 bytes.
void WriteDump(const Machine& machine, const std::string& path) {
  const char* pixels = reinterpret_cast<const char*>(machine.screen.Pixels());
  WriteOutputFile(path, std::string_view(pixels, std::size_t{kScreenWidth} * kScreenHeight));
}

// Rows keep their trailing spaces, so each is 80 characters and a line end.
void WriteText(const Machine& machine, const std::string& path) {
  std::string text;
  text.reserve(std::size_t{kTextRows} * (kTextColumns + 1));
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      text += machine.screen.TextAt(row, column);
    }
    text += '\n';
  }
  WriteOutputFile(path, text);
}

void WriteScreenshot(const Machine& machine, const std::string& path) {
  WritePng(path, RenderPicture(machine), kScreenWidth, kScreenHeight);
}

}  // namespace kelvara
