/*
 * Feeds a schedule made-up times and picture versions, and checks when it says to draw, when it
 * wants to be asked again and which half of the blink it reports. No real clock is read: each
 * question carries its own time in seconds, so the results are exact and repeatable. The table
 * cases put their questions in order to one schedule, whose answers depend on what it presented
 * before. A separate test follows the waiting flag through a frame.
 */
#include "host/present_schedule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// The cases mix this interval with literal times, so it must stay above 0.010 (a move at 1.010 is
// still within the frame begun at 1) and at most 0.017 (from kPhase - 0.005 to kPhase + 0.012 a
// frame has passed).
constexpr double kFrame = kPresentIntervalSeconds;
// About 0.267 s. Even phases are on and odd ones off, counted from time 0: 0.1 is in phase 0,
// kPhase + 0.01 in phase 1.
constexpr double kPhase = 1 / 3.75;  // one phase of the blink

// One question to the schedule and the answer expected.
struct Step {
  std::string what;
  PresentInputs inputs;
  bool present;
  // An absolute time, not a delay; nullopt means that time alone will bring no new picture.
  std::optional<double> next;
  // Stays true when nothing blinks, even in an odd phase, as at 0.5.
  bool blink_on = true;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
  bool invalidate_before_last = false;
};

PresentInputs At(double now, uint64_t screen, uint64_t pointer = 0, bool blinking = false) {
  return {now, screen, pointer, blinking};
}

void ExpectAnswer(const Step& step, const PresentDecision& decision) {
  EXPECT_EQ(decision.present, step.present) << step.what;
  EXPECT_EQ(decision.blink_on, step.blink_on) << step.what;
  // Stops this step before an empty next could be read; the steps after it still run.
  ASSERT_EQ(decision.next.has_value(), step.next.has_value()) << step.what;
  if (step.next) {
    EXPECT_NEAR(*decision.next, *step.next, 1e-9) << step.what;
  }
}

class PresentScheduleTest : public testing::TestWithParam<Case> {};

TEST_P(PresentScheduleTest, AnswersEachStep) {
  const Case& c = GetParam();
  PresentSchedule schedule;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    // The last step repeats the inputs before it, so only the invalidation can call for a picture.
    // It does not lift the frame limit: at 5.001 the answer is still to wait until 5 + kFrame.
    if (c.invalidate_before_last && i + 1 == c.steps.size()) schedule.Invalidate();
    ExpectAnswer(c.steps[i], schedule.Decide(c.steps[i].inputs));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresentScheduleTest,
    testing::Values(
        Case{"FirstPictureAtOnceThenNothingUntilAChange",
             {{"the first", At(0.5, 0), true, std::nullopt},
              {"unchanged", At(0.6, 0), false, std::nullopt},
              {"unchanged long after", At(60, 0), false, std::nullopt},
              {"a new screen", At(61, 1), true, std::nullopt}}},
        Case{"AtMostOnceAFrame",
             {{"the first", At(1, 1), true, std::nullopt},
              {"the pointer moves within the frame", At(1.005, 1, 1), false, 1 + kFrame},
              {"it moves on, still within", At(1.010, 1, 2), false, 1 + kFrame},
              {"the frame is over", At(1 + kFrame, 1, 2), true, std::nullopt},
              {"nothing waits", At(1.020, 1, 2), false, std::nullopt}}},
        Case{"AChangeAfterAQuietSpellIsPresentedAtOnce",
             {{"the first", At(2, 1), true, std::nullopt},
              {"a second later", At(3, 2), true, std::nullopt}}},
        Case{"TheBlinkChangesThePictureByItself",
             {{"a blinking cursor", At(0.1, 1, 0, true), true, kPhase},
              {"within the phase", At(0.2, 1, 0, true), false, kPhase},
              {"the phase turns", At(kPhase + 0.01, 1, 0, true), true, 2 * kPhase, false},
              {"and back", At(2 * kPhase + 0.001, 1, 0, true), true, 3 * kPhase},
              {"the blinking text is gone", At(2 * kPhase + 0.05, 2), true, std::nullopt}}},
        Case{"ABlinkWithinTheFrameWaitsForItsEnd",
             {{"a pointer move just before the blink turns", At(kPhase - 0.005, 1, 1, true), true,
               kPhase},
              {"the blink turns within the frame", At(kPhase + 0.001, 1, 1, true), false,
               kPhase - 0.005 + kFrame, false},
              {"the frame is over", At(kPhase + 0.012, 1, 1, true), true, 2 * kPhase, false}}},
        Case{"BlinkingTextInItsOffPhaseFromTheStart",
             {{"a blinking screen comes in the off phase", At(kPhase + 0.1, 1, 0, true), true,
               2 * kPhase, false}}},
        Case{"ALostPictureIsPresentedAgainUnchanged",
             {{"the first", At(5, 1), true, std::nullopt},
              {"the window was exposed", At(6, 1), true, std::nullopt}},
             true},
        Case{"ALostPictureWithinTheFrameWaitsForItsEnd",
             {{"the first", At(5, 1), true, std::nullopt},
              {"the window was resized at once", At(5.001, 1), false, 5 + kFrame}},
             true}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A wait that begins at the moment of a present, after a change within it, still has a picture
// to show: the host is told so, whatever the length of the wait.
TEST(PresentScheduleWaitingTest, SaysWhileAChangeWaitsForTheFrame) {
  PresentSchedule schedule;
  EXPECT_FALSE(schedule.Decide(At(1, 1)).waiting);
  EXPECT_TRUE(schedule.Decide(At(1, 2)).waiting);
  EXPECT_TRUE(schedule.Decide(At(1 + kFrame / 2, 2)).waiting);
  const PresentDecision shown = schedule.Decide(At(1 + kFrame, 2, 0, true));
  EXPECT_TRUE(shown.present);
  EXPECT_FALSE(shown.waiting);
  // The coming blink turn fills next, yet it is no change held back by the frame, so waiting stays
  // false.
  const PresentDecision blink = schedule.Decide(At(1.1, 2, 0, true));
  EXPECT_TRUE(blink.next.has_value());
  EXPECT_FALSE(blink.waiting);
}

}  // namespace
}  // namespace kelvara
