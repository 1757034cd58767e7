#include "host/replay_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/host.h"
#include "device/machine.h"
#include "host/script_recorder.h"
#include "support/recording_host.h"

namespace kelvara {
namespace {

constexpr double kMaxTick = 4294967295.0;  // 2^32 - 1

// A window or a page in virtual time: the real clock moves on only when the host sleeps (to the
// moment it was told) or by the cost of each wait; the game waits for ticks between its inputs.
struct Model {
  explicit Model(const std::string& recording, int speed, double poll_seconds = 0)
      : clock(recording, true, speed, poll_seconds, nullptr) {}

  void SleepUntil(double tick) {
    for (int steps = 0; steps < 1000; ++steps) {
      const ReplayClock::Step step = clock.Toward(tick, real);
      if (step.poll) ++polls;
      if (step.reached) return;
      ASSERT_GT(step.wake, real) << "a sleep that ends before it starts";
      real = step.wake;
    }
    FAIL() << "the clock never reaches tick " << tick;
  }
  void WaitForTick() {
    const uint32_t before = clock.TickCount(real);
    real += cost;
    SleepUntil(clock.WaitEnd(real));
    clock.ClockWaitEnded(machine, real);
    EXPECT_NE(clock.TickCount(real), before) << "a wait for the tick that ends in the same tick";
  }
  // The replay's next input, or false once it has ended.
  bool WaitForInput() {
    const std::optional<double> when = clock.InputMoment(real);
    if (!when) return false;
    SleepUntil(*when);
    clock.HandOver(machine, real);
    return true;
  }
  [[nodiscard]] std::size_t Typed() const { return machine.keyboard.Size(); }

  test::RecordingHost host;
  Machine machine{host};
  ReplayClock clock;
  double real = 0;
  double cost = 0.0001;  // real seconds the game takes between two waits
  int polls = 0;
};

const std::string kHeader = "# kelvara --time 12:00:00\n# recording format 1\n";

// One wait of a game: for the next tick, for a moment a fraction into the next tick (a tone's
// end), or for a key; the real clock stops for stall_seconds where the wait would end (the
// process stopped, or starved), in the player's game only.
struct Wait {
  enum { kTick, kMoment, kKey } kind = kTick;
  double stall_seconds = 0;
};

// The player's game on the window's clock, recorded, or its replay as fast as it goes: the
// game's clock after each wait, as the game reads it.
std::vector<double> Play(const std::vector<Wait>& waits, std::ostream* record,
                         const std::string& replay = {}) {
  test::RecordingHost host;
  Machine machine{host};
  machine.mouse.Reset();
  std::optional<ScriptRecorder> recorder;
  if (record != nullptr) recorder.emplace(*record, 12 * 3600, true);
  ReplayClock clock;
  if (!replay.empty()) clock = ReplayClock(replay, true, 0, 0, recorder ? &*recorder : nullptr);
  double real = 0;
  std::vector<double> seen;
  const auto sleep_until = [&](double tick, double stall_seconds) {
    for (int steps = 0; steps < 100; ++steps) {
      const ReplayClock::Step step = clock.Toward(tick, real);
      if (step.reached) return;
      real = step.wake + (replay.empty() ? stall_seconds : 0);
    }
    ADD_FAILURE() << "the clock never reaches tick " << tick;
  };
  for (const Wait& wait : waits) {
    real += 0.0001;  // the game's own work between two waits
    if (wait.kind == Wait::kKey) {
      if (replay.empty()) {
        real += 0.7 + wait.stall_seconds;
        machine.keyboard.Push({'h', 35});
        recorder->Key({'h', 35});
        clock.InputWaitEnded(real);
      } else {
        const std::optional<double> when = clock.InputMoment(real);
        if (!when) break;
        sleep_until(*when, 0);
        clock.HandOver(machine, real);
      }
      if (recorder) recorder->InputWaitEnds(clock.TickTime(real), machine.mouse);
    } else {
      const double now = clock.TickTime(real);
      const std::optional<double> moment =
          wait.kind == Wait::kMoment ? std::optional(std::floor(now) + 1.4) : std::nullopt;
      do {
        sleep_until(clock.WaitEnd(real, moment), wait.stall_seconds);
        clock.ClockWaitEnded(machine, real);
        if (recorder) {
          recorder->ClockWaitEnds(static_cast<uint32_t>(clock.OnTimeTick()), clock.TickCount(real),
                                  machine.mouse);
        }
      } while (moment && clock.TickTime(real) < *moment);
    }
    seen.push_back(clock.TickTime(real));
    EXPECT_EQ(clock.TickTime(real + 0.5), seen.back()) << "the clock moved between two waits";
  }
  EXPECT_EQ(machine.keyboard.Size(),
            static_cast<std::size_t>(std::count_if(
                waits.begin(), waits.end(), [](Wait wait) { return wait.kind == Wait::kKey; })));
  return seen;
}

// A wait that ends a whole tick or more past its moment in the player's game ends late, in
// the tick the real clock reached; its recording says so, only for those waits, and the replay
// reads the same clock after every wait. A wait that ends less late ends at its moment.
TEST(ReplayClockTest, AWaitThatEndedLateInThePlayersGameEndsThereInItsReplay) {
  // Stopped for 5 s in the title; at a tone's end 1.3 ticks late; less than a tick late; 1 s
  // after a key; 3 s inside a wait for a key.
  const std::vector<Wait> waits = {
      {Wait::kTick},         {Wait::kTick, 5.0},  {Wait::kTick}, {Wait::kMoment},
      {Wait::kMoment, 0.07}, {Wait::kTick, 0.03}, {Wait::kKey},  {Wait::kTick, 1.0},
      {Wait::kTick, 0.05},   {Wait::kKey, 3.0},   {Wait::kTick}, {Wait::kMoment, 0.02},
  };
  std::ostringstream recording;
  const std::vector<double> played = Play(waits, &recording);
  const std::string text = recording.str();
  std::size_t late_lines = 0;
  for (std::size_t at = text.find("late "); at != std::string::npos;
       at = text.find("late ", at + 1)) {
    ++late_lines;
  }
  EXPECT_EQ(late_lines, 3U) << text;
  EXPECT_EQ(played[1], std::floor(played[1])) << "a late wait ends at a whole tick";
  EXPECT_GT(played[1], played[0] + 90);
  EXPECT_EQ(played[5], played[4] + 1) << "less than a tick late is on time";
  EXPECT_EQ(Play(waits, nullptr, text), played) << text;
  // A recording of the replay is the recording, late lines and all.
  std::ostringstream again;
  EXPECT_EQ(Play(waits, &again, text), played);
  EXPECT_EQ(again.str(), text);
}

// Each recording plays to its end at every speed, its inputs typed at the ticks they name, and
// the clock goes on after it at the game's pace: past 2^32 - 1 too, its count wrapping.
TEST(ReplayClockTest, PlaysEachRecordingToItsEndAtEverySpeed) {
  struct Case {
    std::string lines;
    double last_input;  // the clock when the last input is handed over
  };
  const std::string waits = "wait 1000000000\n";
  const Case cases[] = {
      {"at 100 key a\nat 100.5 key b\nand key c\n", 100.5},
      {"at 4294967294.999 key a\n", 4294967294.999},
      {"at 4294967295:0 key a\n", kMaxTick},
      {"at 4294967295:4294967295 key a\n", kMaxTick},
      {"key a\n" + waits + waits + waits + waits + waits + "key b\n", kMaxTick},
      {"at 4294967294.5 key a\nwait 3\nkey b\n", 4294967294.5},
  };
  for (const Case& c : cases) {
    for (const int speed : {1, 16, 0}) {
      SCOPED_TRACE(c.lines + " at speed " + std::to_string(speed));
      Model model(kHeader + c.lines, speed);
      int inputs = 0;
      while (model.WaitForInput()) {
        ASSERT_LT(++inputs, 10);
        if (HasFatalFailure()) return;
        for (int tick = 0; tick < 3; ++tick) model.WaitForTick();
      }
      EXPECT_FALSE(model.clock.Replaying());
      std::size_t keys = 0;
      for (std::size_t at = c.lines.find("key "); at != std::string::npos;
           at = c.lines.find("key ", at + 1)) {
        ++keys;
      }
      EXPECT_EQ(model.Typed(), keys);
      // The clock stood at the last input, then went on three ticks.
      const double end = model.clock.TickTime(model.real);
      EXPECT_GE(end, std::floor(c.last_input) + 3);
      EXPECT_LT(end, std::floor(c.last_input) + 3 + 0.01);
      // Past 2^32 - 1 the count wraps, and the waits go on from there.
      EXPECT_EQ(model.clock.TickCount(model.real),
                static_cast<uint32_t>(static_cast<uint64_t>(std::floor(end))));
      for (int tick = 0; tick < 3; ++tick) model.WaitForTick();
      if (speed != 0) {
        // At its speed, the replay took the time it names.
        EXPECT_GE(model.real * kTicksPerSecond * speed, std::floor(c.last_input) + 3 - 0.01);
      }
    }
  }
}

// The pace of a replay: its speed from the start, a new speed from the moment it is set, and
// the game's own once the player has taken over, from where the replay stood.
TEST(ReplayClockTest, KeepsThePaceItIsGiven) {
  Model model(kHeader + "at 1000 key a\n", 16);
  model.SleepUntil(160);
  EXPECT_NEAR(model.real * kTicksPerSecond, 10, 1e-9);
  model.clock.SetSpeed(2, model.real);
  model.SleepUntil(180);
  EXPECT_NEAR(model.real * kTicksPerSecond, 20, 1e-9);
  EXPECT_NEAR(model.clock.RealTicks(190), 25, 1e-9) << "a note sounds at the replay's pace";
  model.clock.SetSpeed(0, model.real);
  EXPECT_TRUE(model.clock.Silent());
  const double before = model.real;
  model.SleepUntil(500);
  EXPECT_EQ(model.real, before) << "as fast as it goes, the clock jumps";
  model.clock.TakeOver(model.real);
  EXPECT_FALSE(model.clock.Replaying());
  EXPECT_DOUBLE_EQ(model.clock.TickTime(model.real), 500);
  model.SleepUntil(510);
  EXPECT_NEAR((model.real - before) * kTicksPerSecond, 10, 1e-6);
  EXPECT_EQ(model.Typed(), 0U) << "the player's game takes no more of the recording";
}

// However fast it plays, a replay that never sleeps has the host handle its events every
// poll_seconds of real time: the window stays responsive and can be closed.
TEST(ReplayClockTest, AReplayAsFastAsItGoesStillPolls) {
  Model model(kHeader + "at 4294967294 key a\n", 0, 0.02);
  model.cost = 0.001;
  for (int tick = 0; tick < 200; ++tick) model.WaitForTick();
  EXPECT_GE(model.polls, 9);
  EXPECT_LE(model.polls, 11);
  EXPECT_TRUE(model.WaitForInput());
  EXPECT_EQ(model.Typed(), 1U);
}

}  // namespace
}  // namespace kelvara
