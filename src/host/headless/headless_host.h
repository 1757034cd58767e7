// The headless host: virtual time, scripted input, a trace of what the game printed and
// played, and screen dumps. A whole game runs in milliseconds, and from a fixed time of day
// every random draw comes out the same, so tests and bug reports can replay a session.
//
// How the script meets the game: a key, click or move line is handed over when the game next
// waits for input, one line per wait. After `wait N` the next one is typed N ticks after the
// input before it, whatever the game is doing then (during an animation too), and a wait at the
// end of the script ends the run when it comes due. Screenshots and dumps are taken when the
// game waits for input, and the lines after them wait for that.
//
// A recording's `at` lines come by their stamps instead: `at TICK:STEP` when that wait on the
// clock ends (or the first one after it), `at TIME` at the game's next wait for input, time
// moving on to TIME first; the `and` lines after one come with it, as they came in one wait.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/host.h"
#include "host/headless/trace.h"
#include "host/script.h"
#include "host/script_recorder.h"
#include "host/time_of_day.h"

namespace kelvara {

inline constexpr int kDefaultTimeOfDay = 12 * 3600;

struct HeadlessOptions {
  bool mouse = true;  // a two-button mouse driver answers; none without
  int time_of_day_seconds = kDefaultTimeOfDay;
  ScriptReader script;
  std::ostream* trace = nullptr;  // where trace lines go as they happen (not owned), or none
  // Whether the host also keeps every trace line for Trace() and TakeTrace(); the command line
  // only streams them, so that a session of any length runs in constant memory.
  bool keep_trace = true;
  // Told every input as it is typed and the end of every wait, as the window tells its
  // recorder (not owned), or none.
  ScriptRecorder* recorder = nullptr;
};

class HeadlessHost : public TracingHost {
 public:
  explicit HeadlessHost(HeadlessOptions options);

  void Attach(Machine& machine) override { machine_ = &machine; }
  // The low 32 bits of the tick count, which goes on past 2^32 - 1 as the game's waits do.
  uint32_t TickCount() override { return static_cast<uint32_t>(ticks_); }
  double TickTime() override { return now_; }
  int TimeOfDaySeconds() override;
  int MouseButtons() override { return options_.mouse ? 2 : 0; }
  // Advances to the next tick at once and types the timed script input that has come due.
  void WaitForTick() override;
  // Stops at the moment itself when it falls within the current tick; otherwise as WaitForTick.
  void WaitForTime(double tick_time) override;
  // Hands the game the next script line; throws ProgramEnd{0} when the script is used up.
  // Time moves on to the line's moment when a wait comes before it.
  void WaitForInput() override;

  // What stopped the run when the script could not be read on (a malformed line, a read
  // error, a line its check refused): the run then ends as the game's exit with status 2,
  // and this holds the error. Null when nothing did.
  [[nodiscard]] std::exception_ptr ScriptFailure() const { return script_failure_; }

  // Writes the exit's line and flushes the trace stream.
  void OnExit(int status) override;

  // Called at the start of every WaitForInput. A key it puts into the keyboard, or a pointer
  // move, is taken as the input of that wait, and the script waits for the next one.
  void SetInputWaitHook(std::function<void()> hook) { input_wait_hook_ = std::move(hook); }

  // Every trace line so far, each starting with its tick, e.g. `120 print 2 40 "SOUND IS OFF"`.
  [[nodiscard]] const std::vector<std::string>& Trace() const { return trace_; }
  // The trace lines handed over; the host keeps none.
  [[nodiscard]] std::vector<std::string> TakeTrace() { return std::move(trace_); }

 private:
  // Writes the line with its tick to the trace (and the trace stream).
  void Record(std::string_view event) override;
  [[nodiscard]] const ScriptLine* NextAction();
  [[nodiscard]] uint64_t DueTick() const;
  // Runs the line NextAction found, and takes it from the script.
  void RunNextLine();
  // A wait on the clock ends: types what has come due (the plain lines only at a new tick).
  void ClockWaitEnds(bool new_tick);
  // Hands over the `at` line NextAction found (time moving on to its stamp first) and the
  // `and` lines after it.
  void RunStamped(ScriptStamp stamp);
  [[noreturn]] void EndOfScript();
  void SetTick(uint64_t tick);

  HeadlessOptions options_;
  Machine* machine_ = nullptr;
  uint64_t ticks_ = 0;
  double now_ = 0;  // the fine clock: ticks_ and how far into it the game has waited
  std::optional<ScriptLine> next_line_;  // read from the script and not yet run
  std::exception_ptr script_failure_;
  // The waits read since the last input; the next input is typed that many ticks after it.
  std::optional<uint64_t> waited_;
  uint64_t last_input_tick_ = 0;
  ClockSteps steps_;
  std::function<void()> input_wait_hook_;
  std::vector<std::string> trace_;
};

// The 640 x 200 attributes, one byte per pixel, row by row (128,000 bytes). These three write
// their file whole or not at all, and throw std::runtime_error naming it when they cannot.
void WriteDump(const Machine& machine, const std::string& path);
// The characters the screen shows (Screen::TextAt): 25 lines of 80, each ending in a newline.
void WriteText(const Machine& machine, const std::string& path);
// What a player sees, as a 640 x 200 PNG.
void WriteScreenshot(const Machine& machine, const std::string& path);

}  // namespace kelvara
