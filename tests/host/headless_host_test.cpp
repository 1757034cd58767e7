#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "device/machine.h"
#include "support/keys.h"

namespace kelvara {
namespace {

// A machine on the headless host, driven by calling the device's waits directly.
struct Headless {
  explicit Headless(std::string_view script, bool mouse = true)
      : host(Options(script, mouse, &out)), machine(host) {}

  static HeadlessOptions Options(std::string_view script, bool mouse, std::ostream* out) {
    HeadlessOptions options;
    options.script = ScriptReader(std::string(script));
    options.mouse = mouse;
    options.trace = out;
    return options;
  }

  // The trace lines that contain the text.
  std::vector<std::string> Lines(std::string_view text) const {
    std::vector<std::string> found;
    for (const std::string& line : host.Trace()) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  std::ostringstream out;
  HeadlessHost host;
  Machine machine;
};

using Lines = std::vector<std::string>;

TEST(HeadlessHostTest, WaitForTickAdvancesVirtualTimeAndTheTimeOfDay) {
  HeadlessOptions options;
  options.time_of_day_seconds = 23 * 3600 + 59 * 60 + 59;
  HeadlessHost host(std::move(options));
  EXPECT_EQ(host.TickCount(), 0u);
  EXPECT_EQ(host.TimeOfDaySeconds(), 86399);
  for (int i = 0; i < 18; ++i) host.WaitForTick();
  EXPECT_EQ(host.TickCount(), 18u);
  EXPECT_EQ(host.TickTime(), 18.0);
  EXPECT_EQ(host.TimeOfDaySeconds(), 86399) << "18 ticks are just under a second";
  host.WaitForTick();
  EXPECT_EQ(host.TimeOfDaySeconds(), 0) << "19 ticks pass a second, and midnight";
}

// A foreground tone waits for the one before it to end, which is a moment inside a tick: the
// virtual clock stops there, and timed input due on the way is typed as the clock passes it.
TEST(HeadlessHostTest, ATonesWaitEndsWhereTheToneBeforeItEnds) {
  Headless run("wait 2\nkey a\n");
  Speaker& speaker = run.machine.speaker;
  speaker.PlayTone(100, 0.2);
  speaker.PlayTone(300, 0.5);
  EXPECT_DOUBLE_EQ(run.host.TickTime(), 4 / 22.0);
  EXPECT_EQ(run.Lines("tone"), (Lines{"0 tone 100 0.2", "0 tone 300 0.5"}));
  run.machine.clock.WaitTicks(1);
  EXPECT_EQ(run.host.TickTime(), 1.0) << "a tick wait still runs to the next tick";

  // From 1.5 a tone of a whole tick ends at 2.5: the wait passes tick 2, where the key is due.
  run.machine.clock.WaitUntil(1.5);
  speaker.PlayTone(200, 1.0);
  speaker.Beep();
  EXPECT_DOUBLE_EQ(run.host.TickTime(), 2.5);
  EXPECT_EQ(run.host.TickCount(), 2u);
  EXPECT_EQ(run.machine.keyboard.Size(), 1u);
  EXPECT_EQ(run.Lines("bell"), (Lines{"2 bell"}));
}

TEST(HeadlessHostTest, MouseButtonsFollowTheOption) {
  EXPECT_EQ(HeadlessHost(HeadlessOptions{}).MouseButtons(), 2);
  HeadlessOptions options;
  options.mouse = false;
  EXPECT_EQ(HeadlessHost(std::move(options)).MouseButtons(), 0);
}

TEST(HeadlessHostTest, KeysWithoutAWaitComeOneAtEachInputWait) {
  Headless run("key a\nkey B\n");
  run.machine.clock.WaitTicks(5);
  EXPECT_FALSE(run.machine.keyboard.HasKey()) << "untimed keys wait for the game to ask";
  run.machine.keyboard.WaitAnyKey();
  EXPECT_EQ(run.Lines("key"), (Lines{"5 key 97 30"}));
  EXPECT_FALSE(run.machine.keyboard.HasKey());
  run.machine.keyboard.WaitAnyKey();
  EXPECT_EQ(run.Lines("key"), (Lines{"5 key 97 30", "5 key 66 48"}));
  EXPECT_THROW(run.machine.keyboard.WaitAnyKey(), ProgramEnd);
  EXPECT_EQ(run.host.Trace().back(), "5 end of script");
}

TEST(HeadlessHostTest, KeysAfterAWaitAreTypedOnTimeWhateverTheGameDoes) {
  Headless run("key a\nwait 5\nkey b\nwait 3\nkey c\nwait 20\nkey d\n");
  run.machine.keyboard.WaitAnyKey();  // a at tick 0
  run.machine.clock.WaitTicks(10);    // b is typed at 5 and c at 8 during this wait
  EXPECT_EQ(run.machine.keyboard.Size(), 2u);
  run.machine.keyboard.WaitAnyKey();
  run.machine.keyboard.WaitAnyKey();
  // d is due 20 ticks after c: the wait for input moves time on to it.
  run.machine.keyboard.WaitAnyKey();
  EXPECT_EQ(run.Lines("key"),
            (Lines{"0 key 97 30", "10 key 98 48", "10 key 99 46", "28 key 100 32"}));
}

// A recording played headless, its input told to a recorder as the window tells it.
struct Rerecorded {
  explicit Rerecorded(const std::string& recording)
      : recorder(recorded, kDefaultTimeOfDay, true),
        host(Options(recording, &recorder)),
        machine(host) {}
  static HeadlessOptions Options(const std::string& recording, ScriptRecorder* recorder) {
    HeadlessOptions options = Headless::Options(recording, true, nullptr);
    options.recorder = recorder;
    return options;
  }
  std::ostringstream recorded;
  ScriptRecorder recorder;
  HeadlessHost host;
  Machine machine;
};

// A recording's input comes at the wait its stamp names, and the recorder, told of it as the
// window tells it, stamps it so again (a move that a click then overtakes it leaves out).
TEST(HeadlessHostTest, StampedInputComesAtTheWaitItsStampNames) {
  const std::string recording =
      "at 1:1 key a\n"      // the second wait on the clock that ends in tick 1
      "at 2.5 key b\n"      // the game waits for input from 1.4: the clock moves on to 2.5
      "and key c\n"         // with b, in the same wait
      "at 3:0 key d\n"      // typed in a busy stretch
      "at 3:9 key e\n"      // tick 3 has no tenth wait: the next one takes it
      "at 4.75 move 7 8\n"  // the game took e at 4, before moving on
      "and click 9 10\n";
  Rerecorded run(recording);
  HeadlessHost& host = run.host;
  Machine& machine = run.machine;
  machine.mouse.Reset();
  machine.clock.WaitTicks(1);
  EXPECT_FALSE(machine.keyboard.HasKey()) << "the first wait of tick 1 is step 0";
  machine.clock.WaitUntil(1.4);
  EXPECT_EQ(machine.keyboard.Size(), 1u);
  machine.keyboard.WaitAnyKey();
  machine.keyboard.WaitAnyKey();
  EXPECT_DOUBLE_EQ(host.TickTime(), 2.5);
  EXPECT_EQ(machine.keyboard.Size(), 1u) << "c came with b";
  machine.keyboard.FlushKeyboard();
  machine.clock.WaitTicks(1);
  EXPECT_EQ(machine.keyboard.Size(), 1u);
  machine.clock.WaitUntil(3.5);
  EXPECT_EQ(machine.keyboard.Size(), 1u);
  machine.clock.WaitTicks(1);
  EXPECT_EQ(machine.keyboard.Size(), 2u);
  machine.keyboard.WaitAnyKey();
  machine.keyboard.WaitAnyKey();
  EXPECT_EQ(machine.keyboard.WaitKeyOrMouse(1).left_presses, 1);
  EXPECT_DOUBLE_EQ(host.TickTime(), 4.75);
  EXPECT_EQ(host.Trace().back(), "4 mouse 1 0 9 10");
  EXPECT_EQ(run.recorded.str(),
            "# kelvara --time 12:00:00\n# recording format 2\n"
            "at 1:1 key a\nat 2.5 key b\nand key c\nat 3:0 key d\n"
            "at 4:0 key e\nat 4.75 click 9 10 left\n");
}

// A wait that ended late when the game was recorded ends in the same tick, found by the wait it
// would have been; a late line of a wait that has gone by is passed over, and the recorder
// writes the late waits again as they came.
TEST(HeadlessHostTest, AWaitThatEndedLateEndsInTheTickItsLineNames) {
  const std::string recording =
      "late 2:0 90\n"    // the wait for tick 2 ended in 90
      "at 90:0 key a\n"  // typed during the stop, seen when it ended
      "late 91:1 95\n"   // the second wait that ends in 91: a tone's end inside it
      "late 96:0 99\n"   // stale by the time it is read: the game was at the keys meanwhile
      "at 200 key b\n";
  Rerecorded run(recording);
  HeadlessHost& host = run.host;
  Machine& machine = run.machine;
  machine.clock.WaitTicks(1);
  EXPECT_EQ(host.TickCount(), 1U);
  machine.clock.WaitTicks(1);
  EXPECT_EQ(host.TickCount(), 90U);
  EXPECT_EQ(machine.keyboard.Size(), 1U);
  machine.clock.WaitTicks(1);
  machine.clock.WaitUntil(91.5);
  EXPECT_EQ(host.TickCount(), 95U);
  EXPECT_DOUBLE_EQ(host.TickTime(), 95);
  machine.keyboard.WaitAnyKey();
  machine.keyboard.WaitAnyKey();
  EXPECT_DOUBLE_EQ(host.TickTime(), 200);
  machine.clock.WaitTicks(2);
  EXPECT_EQ(host.TickCount(), 202U) << "the stale line moved nothing";
  EXPECT_EQ(run.recorded.str(),
            "# kelvara --time 12:00:00\n# recording format 2\n"
            "late 2:0 90\nat 90:0 key a\nlate 91:1 95\nat 200 key b\n");
}

TEST(HeadlessHostTest, AWaitAtTheEndEndsTheRunWhenItComesDue) {
  Headless run("key a\nwait 7\n");
  run.machine.keyboard.WaitAnyKey();
  run.machine.clock.WaitTicks(6);
  EXPECT_THROW(run.machine.clock.WaitTicks(5), ProgramEnd);
  EXPECT_EQ(run.host.Trace().back(), "7 end of script");
}

TEST(HeadlessHostTest, AFullKeyboardBufferDropsTheKey) {
  std::string script = "wait 1\n";
  for (int i = 0; i < 20; ++i) script += "wait 0\nkey x\n";
  Headless run(script);
  run.machine.clock.WaitTicks(1);
  EXPECT_EQ(run.machine.keyboard.Size(), kKeyBufferSize);
}

TEST(HeadlessHostTest, AClickMovesThePointerWithinTheLimitsThenPresses) {
  Headless run("click 600 150 right\nclick 5 5\n");
  run.machine.mouse.Reset();
  run.machine.mouse.MouseSetLimits(10, 20, 500, 100);
  KeyEvent event = run.machine.keyboard.WaitKeyOrMouse(1);
  EXPECT_EQ(event.right_presses, 1);
  EXPECT_EQ(event.left_presses, 0);
  event = run.machine.keyboard.WaitKeyOrMouse(1);
  EXPECT_EQ(event.left_presses, 1);
  EXPECT_EQ(run.Lines("mouse"), (Lines{"0 mouse 0 1 500 100", "0 mouse 1 0 10 20"}));
}

TEST(HeadlessHostTest, WithoutAMouseAClickDoesNothing) {
  Headless run("click 100 100\nkey a\n", /*mouse=*/false);
  run.machine.mouse.Reset();
  const KeyEvent event = run.machine.keyboard.WaitKeyOrMouse(1);
  EXPECT_EQ(event.character, 'a');
  EXPECT_TRUE(run.Lines("mouse").empty());
}

TEST(HeadlessHostTest, ScreenshotsAndDumpsWaitForTheGameToAskForInput) {
  Headless run("wait 2\ndump /dev/null\nkey a\n");
  run.machine.clock.WaitTicks(5);
  EXPECT_FALSE(run.machine.keyboard.HasKey()) << "the key after a dump waits for the dump";
  run.machine.keyboard.WaitAnyKey();
  EXPECT_EQ(run.Lines("key"), (Lines{"5 key 97 30"}));
}

TEST(HeadlessHostTest, InputFromTheHookServesThatWait) {
  Headless run("key b\n");
  int calls = 0;
  run.host.SetInputWaitHook([&] {
    if (calls++ == 0) run.machine.keyboard.Push(test::KeyFor("a"));
  });
  run.machine.keyboard.WaitAnyKey();
  run.machine.keyboard.WaitAnyKey();
  EXPECT_THROW(run.machine.keyboard.WaitAnyKey(), ProgramEnd);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(run.Lines("key"), (Lines{"0 key 97 30", "0 key 98 48"}));
}

TEST(HeadlessHostTest, TraceLinesHaveTheirTickAndTheirFixedForm) {
  Headless run("");
  Host& host = run.host;
  host.OnMode(true);
  host.OnColours(13, 1);
  host.WaitForTick();
  host.OnPrint(5, 28, "KELVARA \"X\"");
  host.OnTone(100, 0.2);
  host.OnTone(440, 1.0);
  host.OnTone(300, 0.30000000000000004);
  host.WaitForTick();
  host.OnBell();
  host.OnTune();
  host.OnKey(0, 72);
  host.OnMouse(2, 0, 639, 199);
  host.OnMode(false);
  host.OnExit(0);
  const Lines expected = {
      "0 mode graphics",
      "0 colours 13 1",
      "1 print 5 28 \"KELVARA \"X\"\"",
      "1 tone 100 0.2",
      "1 tone 440 1",
      "1 tone 300 0.30000000000000004",
      "2 bell",
      "2 tune",
      "2 key 0 72",
      "2 mouse 2 0 639 199",
      "2 mode text",
      "2 exit 0",
  };
  EXPECT_EQ(run.host.Trace(), expected);
  std::string written;
  for (const std::string& line : expected) written += line + "\n";
  EXPECT_EQ(run.out.str(), written) << "the trace file gets the same lines";
}

TEST(HeadlessHostTest, ParsesTheTimeOfDay) {
  EXPECT_EQ(ParseTimeOfDay("12:00:00"), 43200);
  EXPECT_EQ(ParseTimeOfDay("00:00:00"), 0);
  EXPECT_EQ(ParseTimeOfDay("23:59:59"), 86399);
  EXPECT_EQ(ParseTimeOfDay("9:05:07"), 9 * 3600 + 5 * 60 + 7);
  for (std::string_view bad :
       {"", "24:00:00", "12:60:00", "12:00:60", "12:00", "12:00:00:00", "-1:00:00", "+1:00:00",
        "012:00:00", "12:00:00 ", "ab:cd:ef", "12::00"}) {
    EXPECT_FALSE(ParseTimeOfDay(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace kelvara
