/*
 * Runs the whole program in-process from a script and gathers its status, trace, final screen and
 * saved game. RunFlow checks the settings, then builds host, machine and game in that order inside
 * a block of its own. BudgetedHost ends a run that keeps waiting by throwing ProgramEnd, while
 * HangGuard's thread ends the process when a run takes too many seconds. PlayAutoGame lets an
 * AutoPlayer choose moves from the input-wait hook, and AutoGameRecording feeds the resulting
 * script back to RunFlow.
 */
#include "support/flow_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "device/machine.h"
#include "host/headless/headless_host.h"
#include "shell/state_loop.h"
#include "support/auto_player.h"

namespace kelvara::test {
namespace {

// The saved game left by a run; a run may leave a directory or an endless file in its place,
// so only a regular file is read, and no more than a saved game can hold (64 KiB) and a byte.
std::string FileBytes(const std::filesystem::path& path) {
  std::error_code error;
  // With the error_code overload a missing file counts as not regular instead of throwing.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string bytes(64 * 1024 + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer leaves the stream in a failed state, but gcount still tells how
  // much arrived: 100 bytes read give a string of 100.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

// The headless host, stopping a run that goes on past its budget.
class BudgetedHost : public HeadlessHost {
 public:
  BudgetedHost(HeadlessOptions options, const FlowSettings& settings)
      : HeadlessHost(std::move(options)),
        tick_budget_(settings.tick_budget),
        input_wait_budget_(settings.input_wait_budget) {}

  void WaitForTick() override {
    HeadlessHost::WaitForTick();
    // Checked after the base wait, so the count includes that wait. Reaching the budget exactly is
    // allowed; only going past it ends the run.
    CheckTicks();
  }
  void WaitForTime(double tick_time) override {
    HeadlessHost::WaitForTime(tick_time);
    CheckTicks();
  }
  void WaitForInput() override {
    // Counted before the base wait: with a budget of 3, the fourth wait throws without reaching
    // the headless host.
    if (++input_waits_ > input_wait_budget_) {
      Over(std::to_string(input_wait_budget_) + " input waits");
    }
    HeadlessHost::WaitForInput();
  }

  // What the run went over, or empty.
  [[nodiscard]] const std::string& Overrun() const { return overrun_; }

 private:
  void CheckTicks() {
    if (TickCount() > tick_budget_) Over(std::to_string(tick_budget_) + " ticks");
  }
  [[noreturn]] void Over(std::string what) {
    // Stored before the throw, because RunFlow reads it after RunProgram returns to write the last
    // trace line.
    overrun_ = std::move(what);
    throw ProgramEnd{kOverBudgetStatus};
  }

  uint32_t tick_budget_;
  int64_t input_wait_budget_;
  int64_t input_waits_ = 0;
  std::string overrun_;
};

// Ends the test program when a run takes longer than its seconds: a loop that never waits
// cannot be stopped from inside, and would otherwise hold the test until its timeout.
class HangGuard {
 public:
  HangGuard(int seconds, std::string name) : name_(std::move(name)) {
    if (name_.empty()) {
      const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
      // Outside a running test gtest has no current test info, hence the fallback. The name is
      // settled before the thread that prints it starts.
      name_ = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "a run";
    }
    guard_ = std::thread([this, seconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate covers spurious wake-ups and a run that finished before this wait began.
      // False means the time ran out with done_ still unset.
      if (done_condition_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
        return;
      }
      std::fprintf(stderr, "%s: hung: the game was still running after %d seconds\n", name_.c_str(),
                   seconds);
      std::fflush(stderr);
      // _Exit runs no destructors or exit handlers, which could touch objects the stuck game
      // thread is still using; so stderr is flushed by hand first.
      std::_Exit(1);
    });
  }
  ~HangGuard() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex so that the guard cannot miss it between testing done_ and going to
      // sleep. The join must follow, since destroying a joinable thread terminates the program.
      done_ = true;
    }
    done_condition_.notify_one();
    guard_.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::string name_;
  std::mutex mutex_;
  std::condition_variable done_condition_;
  bool done_ = false;
  std::thread guard_;
};

int HangSeconds(const FlowSettings& settings) {
  const char* seconds = std::getenv("KELVARA_HANG_SECONDS");
  // atoi gives 0 for text that is no number, so "abc", "0" and "-5" all fall back to the setting,
  // while "120" gives 120 seconds.
  const int from_environment = seconds != nullptr ? std::atoi(seconds) : 0;
  return from_environment > 0 ? from_environment : settings.hang_seconds;
}

}  // namespace

FlowRun RunFlow(std::string_view script, const FlowSettings& settings) {
  FlowRun run;
  HeadlessOptions options;
  options.mouse = settings.mouse;
  const std::optional<int> time = ParseTimeOfDay(settings.time);
  if (!time) {
    ADD_FAILURE() << "flow time \"" << settings.time << "\" is not HH:MM:SS";
    return run;
  }
  options.time_of_day_seconds = *time;
  try {
    options.script = ScriptReader(std::string(script));
  } catch (const ScriptError& error) {
    ADD_FAILURE() << "flow " << error.what();
    return run;
  }

  // Declared outside the block below so that the folder is still there when the saved game is read
  // at the end.
  std::optional<TempFolder> temporary;
  std::filesystem::path directory = settings.directory;
  if (directory.empty()) directory = temporary.emplace().path();

  std::optional<ScriptRecorder> recorder;
  if (settings.record != nullptr) {
    recorder.emplace(*settings.record, *time, settings.mouse);
    // The options hold a plain pointer, so the recorder has to outlive the host built from them.
    options.recorder = &*recorder;
  }
  {
    // Declared first and so destroyed last: tearing down the game, machine and host counts towards
    // the time limit too.
    const HangGuard guard(HangSeconds(settings), settings.name);
    EnterFolder working(directory);
    BudgetedHost host(std::move(options), settings);
    Machine machine(host);
    Game game(machine);
    if (settings.at_input_wait) {
      host.SetInputWaitHook([&settings, &game] { settings.at_input_wait(game); });
    }
    run.status = RunProgram(game);
    run.trace = host.TakeTrace();
    if (!host.Overrun().empty()) {
      run.trace.push_back(std::to_string(host.TickCount()) + " over the budget of " +
                          host.Overrun());
    }
    const uint8_t* pixels = machine.screen.Pixels();
    // Copied while the machine still exists; the pointer is into its screen.
    run.final_attributes.assign(pixels, pixels + kScreenWidth * kScreenHeight);
  }
  run.saved_game.push_back(FileBytes(directory / "KELVAR.GM"));
  return run;
}

AutoGame PlayAutoGame(bool mouse) {
  HeadlessOptions options;
  options.mouse = mouse;
  // These lines serve the waits AutoPlayer leaves alone: h for the coin, n for the question after
  // the game, x for the farewell screen.
  options.script = ScriptReader("key h\nkey n\nkey x\n");
  HeadlessHost host(std::move(options));
  Machine machine(host);
  Game game(machine);
  AutoPlayer player;
  host.SetInputWaitHook([&] { player(game); });
  AutoGame run;
  run.status = RunProgram(game);
  run.moves = player.moves;
  run.ticks = host.TickCount();
  run.script = player.Script("h", "key n\nkey x\n");
  return run;
}

std::string AutoGameRecording(bool mouse) {
  std::ostringstream recording;
  FlowSettings settings;
  settings.mouse = mouse;
  settings.record = &recording;
  const FlowRun run = RunFlow(PlayAutoGame(mouse).script, settings);
  // A replay ending with another status fails the calling test, but the recording is still
  // returned.
  EXPECT_EQ(run.status, 0);
  return recording.str();
}

}  // namespace kelvara::test
