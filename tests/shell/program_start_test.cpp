#include "shell/program_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/flow_run.h"

namespace kelvara {
namespace {

using test::FlowRun;
using test::FlowSettings;
using test::RunFlow;

// The title as the trace shows it, tick by tick: the first pass in magenta with a white "E",
// a second of it, two seconds of pause, then the typing in white with a click per letter, and
// " ENJOY......" for two seconds before the screen is cleared.
std::vector<std::string> ExpectedTitle() {
  std::vector<std::string> lines = {
      "0 mode graphics", "0 colours 13 1",     "0 print 5 28 \"KELVARA STRATEGY GAM\"",
      "0 colours 15 1",  "0 print 5 48 \"E\"", "18 colours 13 1",
      "54 colours 15 1", "54 tone 100 0.2",    "54 print 5 28 \"K\"",
  };
  const std::string title = "KELVARA STRATEGY GAM";
  for (std::size_t i = 1; i < title.size(); ++i) {
    const int tick = 66 + static_cast<int>(i) - 1;
    lines.push_back(std::to_string(tick) + " print 5 " + std::to_string(28 + i) + " \"" + title[i] +
                    "\"");
    lines.push_back(std::to_string(tick + 1) + " tone 100 0.1");
  }
  lines.push_back("85 colours 13 1");
  lines.push_back("85 colours 10 1");
  lines.push_back("85 print 18 32 \" ENJOY......\"");
  lines.push_back("121 colours 13 1");
  return lines;
}

TEST(ProgramStartTest, TheTitleSequenceWithItsColoursWaitsAndClicks) {
  const FlowRun run = RunFlow("");
  const std::vector<std::string> expected = ExpectedTitle();
  ASSERT_GE(run.trace.size(), expected.size());
  const std::vector<std::string> title(run.trace.begin(), run.trace.begin() + expected.size());
  EXPECT_EQ(title, expected);
  const auto tones = [&](std::string_view tone) {
    return std::count_if(title.begin(), title.end(),
                         [&](const std::string& line) { return line.ends_with(tone); });
  };
  EXPECT_EQ(tones(" tone 100 0.2"), 1);
  EXPECT_EQ(tones(" tone 100 0.1"), 19);
}

TEST(ProgramStartTest, SetsTheSoundOnAndProbesTheMouse) {
  for (const bool mouse : {true, false}) {
    int sound_on = -1;
    int mouse_present = -1;
    FlowSettings settings;
    settings.mouse = mouse;
    settings.at_input_wait = [&](Game& game) {
      sound_on = game.SoundOn;
      mouse_present = game.MousePresent;
    };
    const FlowRun run = RunFlow("", settings);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(sound_on, 1);
    EXPECT_EQ(mouse_present, mouse ? 2 : 0);
  }
}

TEST(ProgramStartTest, AKeyTypedDuringTheTitleWaitsForALaterWait) {
  const FlowRun run = RunFlow("wait 10\nkey x\n");
  const auto taken = std::find_if(run.trace.begin(), run.trace.end(), [](const std::string& line) {
    return line.ends_with(" key 120 45");
  });
  ASSERT_NE(taken, run.trace.end());
  EXPECT_GE(std::stoi(*taken), 121) << "no key is read during the title";
}

TEST(ProgramStartTest, TheTitleRunsInVirtualTime) {
  // Four seconds and more of title go by in ticks that the headless host counts itself.
  const FlowRun run = RunFlow("");
  const std::string& last = run.trace.back();
  EXPECT_GE(std::stoi(last), 121) << last;
}

}  // namespace
}  // namespace kelvara
