/*
 * Checks tick waiting and tone queueing against a recording host whose tick count moves only as
 * the tests set it or as waits advance it, so no real time passes. The clock turns seconds, ticks
 * or a fractional target into host waits. The speaker uses that clock to hold a foreground tone
 * until the queue has run out, while background tones queue without waiting. Results are read back
 * from the host's notes, trace lines and wait count.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "device/clock.h"
#include "device/speaker.h"
#include "support/recording_host.h"

namespace kelvara {
namespace {

TEST(ClockTest, WaitsCountTickChanges) {
  struct Case {
    const char* name;
    bool seconds;
    uint16_t n;
    uint32_t start, step, expected_waits;
  };
  // Elapsed ticks end a wait, not the number of wake-ups: with 2 ticks per wait, 5 ticks are
  // reached at tick 6 after 3 waits. A second counts as 18 whole ticks, so 2 seconds take 36.
  // Starting at 65534, 3 ticks run past 65535 and must neither end early nor hang.
  for (const Case& c : {
           Case{"seconds 0", true, 0, 5, 1, 0},
           Case{"ticks 0", false, 0, 5, 1, 0},
           Case{"seconds 2", true, 2, 0, 1, 36},
           Case{"ticks 7", false, 7, 100, 1, 7},
           Case{"two ticks per wait", false, 5, 0, 2, 3},
           Case{"across the 16-bit wrap", false, 3, 65534, 1, 3},
       }) {
    test::RecordingHost host;
    host.ticks = c.start;
    host.tick_step = c.step;
    Clock clock(host);
    if (c.seconds) {
      clock.WaitSeconds(c.n);
    } else {
      clock.WaitTicks(c.n);
    }
    EXPECT_EQ(host.tick_waits, static_cast<int>(c.expected_waits)) << c.name;
  }
}

TEST(ClockTest, LongSecondWaitsCountInThirtyTwoBits) {
  test::RecordingHost host;
  host.tick_step = 1000;
  Clock clock(host);
  clock.WaitSeconds(65535);
  // 18 * 65535 is 1179630; cut to 16 bits it would be 65518, and the wait would end far too soon.
  // The last step of 1000 may overshoot, but by less than one step.
  const uint32_t target = 18u * 65535u;
  EXPECT_GE(host.ticks, target);
  EXPECT_LT(host.ticks, target + 1000);
}

TEST(ClockTest, WaitUntilReachesTheFineTime) {
  test::RecordingHost host;
  Clock clock(host);
  clock.WaitUntil(3.5);
  EXPECT_EQ(host.ticks, 4u);
  // A time already past returns at once, leaving the tick count at 4.
  clock.WaitUntil(2.0);
  EXPECT_EQ(host.ticks, 4u);
}

// Members are built in declaration order: the clock needs the host, and the speaker needs both.
struct SpeakerTest : ::testing::Test {
  test::RecordingHost host;
  Clock clock{host};
  Speaker speaker{host, clock};
};

TEST_F(SpeakerTest, ShortTonesPlayAndTonesRoundingToNothingAreSkipped) {
  struct Case {
    double ticks;
    double expected_length;  // 0: skipped
    const char* traced;      // the trace line
  };
  // Lengths round to the nearest 22nd of a tick: 0.2 * 22 = 4.4 gives 4, 0.023 * 22 = 0.506 gives
  // 1, and 0.02 * 22 = 0.44 gives 0, so nothing plays. The trace keeps the length as asked for,
  // not as rounded.
  for (const Case& c :
       {Case{0.2, 4 / 22.0, "50 tone 200 0.2"}, Case{0.3, 7 / 22.0, "50 tone 200 0.3"},
        Case{1.0, 1.0, "50 tone 200 1"}, Case{0.023, 1 / 22.0, "50 tone 200 0.023"},
        Case{0.01, 0, ""}, Case{0.02, 0, ""}, Case{0, 0, ""}, Case{-1, 0, ""}}) {
    host.notes.clear();
    host.trace.clear();
    host.ticks = 50;
    // A new speaker has an empty queue, so the previous case's tone cannot push this start past
    // tick 50.
    Speaker fresh(host, clock);
    fresh.PlayTone(200, c.ticks);
    if (c.expected_length == 0) {
      EXPECT_TRUE(host.notes.empty()) << c.ticks;
      EXPECT_TRUE(host.trace.empty()) << c.ticks;
      continue;
    }
    ASSERT_EQ(host.notes.size(), 1u) << c.ticks;
    EXPECT_EQ(host.notes[0].frequency_hz, 200);
    EXPECT_DOUBLE_EQ(host.notes[0].start_ticks, 50);
    EXPECT_DOUBLE_EQ(host.notes[0].end_ticks, 50 + c.expected_length) << c.ticks;
    EXPECT_DOUBLE_EQ(host.notes[0].sound_end_ticks, host.notes[0].end_ticks);
    EXPECT_EQ(host.trace, (std::vector<std::string>{c.traced}));
  }
}

TEST_F(SpeakerTest, ForegroundTonesWaitForTheOneBefore) {
  speaker.PlayTone(300, 0.3);
  EXPECT_GT(speaker.QueueEnd(), host.TickTime());
  speaker.PlayTone(200, 2.0);
  speaker.Beep();
  // The first tone ends at 7/22, so the second call resumes at tick 1. Its 2 ticks run to 2 +
  // 7/22, which puts the bell at tick 3.
  EXPECT_EQ(host.trace, (std::vector<std::string>{"0 tone 300 0.3", "1 tone 200 2", "3 bell"}));
  ASSERT_EQ(host.notes.size(), 2u);
  // This host comes back from the wait at the next whole tick; the tone follows the first at
  // once all the same.
  EXPECT_DOUBLE_EQ(host.notes[1].start_ticks, host.notes[0].end_ticks);
  EXPECT_LE(speaker.QueueEnd(), host.TickTime());
}

TEST_F(SpeakerTest, TheTuneSwitchesToBackgroundForGood) {
  speaker.PlayGameOverTune();
  EXPECT_EQ(speaker.Mode(), MusicMode::kBackground);
  EXPECT_EQ(host.tick_waits, 0);
  const int expected_hz[] = {262, 294, 330, 349, 392, 494, 440};
  const double length = 0.125 * kTicksPerSecond;
  ASSERT_EQ(host.notes.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    const Note& note = host.notes[i];
    EXPECT_EQ(note.frequency_hz, expected_hz[i]) << i;
    EXPECT_NEAR(note.start_ticks, i * length, 1e-9) << i;
    // Tune notes sound for 7/8 of their slot and leave a short gap, whereas a plain tone fills its
    // whole length.
    EXPECT_NEAR(note.sound_end_ticks, note.start_ticks + length * 7 / 8, 1e-9) << i;
    EXPECT_NEAR(note.end_ticks, note.start_ticks + length, 1e-9) << i;
  }
  EXPECT_NEAR(speaker.QueueEnd() * kSecondsPerTick, 0.875, 1e-9);

  // Later tones no longer wait: they queue behind the tune and the game goes on at once.
  speaker.PlayTone(300, 0.3);
  speaker.PlayTone(300, 0.3);
  EXPECT_EQ(host.tick_waits, 0);
  ASSERT_EQ(host.notes.size(), 9u);
  EXPECT_NEAR(host.notes[7].start_ticks, 7 * length, 1e-9);
  EXPECT_NEAR(host.notes[8].start_ticks, 7 * length + 7 / 22.0, 1e-9);
  EXPECT_EQ(host.trace, (std::vector<std::string>{"0 tune", "0 tone 300 0.3", "0 tone 300 0.3"}));
  // A bell still waits for the queue to run out.
  speaker.Beep();
  // Seven notes of 1/8 second plus two tones of 7/22 tick end between ticks 16 and 17, so the bell
  // comes at 17.
  EXPECT_EQ(host.trace.back(), "17 bell");
}

}  // namespace
}  // namespace kelvara
