// The questions, messages and tones of the whole program, with the ticks between them: each case
// is a script played headless and the events it must show in that order, each a number of ticks
// after the one before.
#include <gtest/gtest.h>

#include <charconv>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/trace.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

using test::FlowRun;
using test::FlowSettings;
using test::RunFlow;

constexpr int kAnyTime = -1;

struct Step {
  int ticks_after;  // after the step before; kAnyTime for the first, or where it may vary
  std::string event;
};

struct Case {
  const char* name;
  const char* time;
  const char* script;
  std::vector<Step> steps;
};

// A text typed out one letter per tick from the status column, the first letter at once.
std::vector<Step> TypedOut(std::string_view text) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < text.size(); ++i) {
    steps.push_back({i == 0 ? 0 : 1, PrintEvent(2, 40 + static_cast<int>(i), text.substr(i, 1))});
  }
  return steps;
}

std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (std::vector<Step>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::string kClearedToss = PrintEvent(2, 40, std::string(30, ' '));

// From these times of day the coin falls heads, so "h" wins the toss and "t" loses it.
constexpr char kHeadsTime[] = "12:00:01";

const Case kCases[] = {
    {"save",
     kHeadsTime,
     "key h\nkey v\nkey y\n",
     {{kAnyTime, "key 118 47"},
      {0, PrintEvent(2, 40, "SAVE THIS GAME TO DISK (Y/N)?")},
      {0, "key 121 21"},
      {0, PrintEvent(2, 46, "GAME SAVED...")},
      {0, "tone 800 0.7"},
      {36, PrintEvent(2, 46, std::string(34, ' '))}}},
    {"load",
     kHeadsTime,
     "key h\nkey v\nkey y\nkey l\nkey y\n",
     {{kAnyTime, "key 108 38"},
      {0, PrintEvent(2, 40, "LOAD PREVIOUS GAME FROM DISK (Y/N)?")},
      {0, "key 121 21"},
      {kAnyTime, PrintEvent(2, 46, "GAME RESTORED...")},
      {0, "tone 1000 1"},
      {36, PrintEvent(2, 45, std::string(34, ' '))},
      {0, "tone 200 0.5"}}},
    {"toss_won", kHeadsTime, "key h\n",
     Join({{{kAnyTime, "tone 300 0.5"}, {18, kClearedToss}},
           TypedOut("YOU WON. "),
           {{19, kClearedToss}}})},
    {"toss_lost", kHeadsTime, "key t\n",
     Join({{{kAnyTime, "tone 300 0.5"}, {18, kClearedToss}}, TypedOut("YOU LOST.")})},
    {"quit_and_farewell",
     kHeadsTime,
     "key h\nkey q\nkey y\nkey x\n",
     {{kAnyTime, "key 113 16"},
      {0, PrintEvent(2, 40, "DO YOUR WANT TO QUIT (Y/N) ?")},
      {0, "tone 300 0.4"},
      {0, "key 121 21"},
      {0, PrintEvent(4, 2, "Thanks for playing Kelvara...")},
      {18, PrintEvent(23, 10, " < Press Any Key For Dos >")},
      {0, "key 120 45"}}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PromptsAndTones : public testing::TestWithParam<Case> {};

TEST_P(PromptsAndTones, ComeInOrderAtTheirTicks) {
  const Case& c = GetParam();
  FlowSettings settings;
  settings.time = c.time;
  const FlowRun run = RunFlow(c.script, settings);
  std::size_t line = 0;
  uint32_t tick_before = 0;
  for (const Step& step : c.steps) {
    while (line < run.trace.size() && test::EventOf(run.trace[line]) != step.event) ++line;
    ASSERT_LT(line, run.trace.size()) << "no " << step.event << " after the step before";
    uint32_t tick = 0;
    std::from_chars(run.trace[line].data(), run.trace[line].data() + run.trace[line].size(), tick);
    if (step.ticks_after != kAnyTime) {
      EXPECT_EQ(tick - tick_before, static_cast<uint32_t>(step.ticks_after)) << step.event;
    }
    tick_before = tick;
    ++line;
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, PromptsAndTones, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace kelvara
