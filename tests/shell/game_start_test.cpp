// Game start on the real program, headless: the coin prompt, the toss and its result, the
// first banner naming the side that won it, and the scene the first player's turn starts in.
#include "shell/game_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/trace.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

using test::FlowRun;
using test::FlowSettings;
using test::RunFlow;

constexpr const char* kHeads = "    HEADS...                 ";
constexpr const char* kTails = "                  TAILS...   ";
// From these times of day the fifteenth throw falls so.
constexpr const char* kHeadsTime = "12:00:01";
constexpr const char* kTailsTime = "12:00:00";

// The events from the first one equal to `from` on.
std::vector<std::string> EventsFrom(const FlowRun& run, std::string_view from) {
  const std::vector<std::string> events = run.Events();
  auto at = std::find(events.begin(), events.end(), from);
  return {at, events.end()};
}

// The tick of the first trace line whose event is `event`.
int TickOf(const FlowRun& run, std::string_view event) {
  for (const std::string& line : run.trace) {
    const size_t space = line.find(' ');
    if (line.substr(space + 1) == event) return std::stoi(line.substr(0, space));
  }
  return -1;
}

std::vector<std::string> Typed(std::string_view text) {
  std::vector<std::string> prints;
  for (size_t i = 0; i < text.size(); ++i) {
    prints.push_back(PrintEvent(2, 40 + static_cast<int>(i), text.substr(i, 1)));
  }
  return prints;
}

struct Toss {
  const char* name;
  const char* time;
  const char* call;
  const char* fifteenth;
  bool won;
};

class CoinToss : public testing::TestWithParam<Toss> {};

TEST_P(CoinToss, TheFifteenthThrowAgainstTheCallDecidesWhoMovesFirst) {
  const Toss& c = GetParam();
  FlowSettings settings;
  settings.time = c.time;
  const FlowRun run = RunFlow(std::string("key ") + c.call + "\n", settings);
  ASSERT_EQ(run.status, 0);

  const std::string prompt = PrintEvent(2, 40, " FLIP COIN?  <H>eads <T>ails");
  std::vector<std::string> events = EventsFrom(run, prompt);
  ASSERT_GE(events.size(), 2u);
  std::vector<std::string> throws;
  size_t i = 2;  // past the prompt and the key the game took
  for (; i < events.size() && events[i] != "tone 300 0.5"; ++i) {
    if (events[i].starts_with("print 2 40")) throws.push_back(events[i]);
  }
  ASSERT_EQ(throws.size(), 15u);
  EXPECT_EQ(throws.back(), PrintEvent(2, 40, c.fifteenth));
  EXPECT_GE(run.Count("tone 100 0.2"), 15);

  const int key_tick = TickOf(run, events[1]);
  const int cleared = TickOf(run, PrintEvent(2, 40, std::string(30, ' ')));
  // Fifteen throws of two ticks; the end tone starts as the last throw's click ends, within
  // the same tick, and a second on the last throw counts 18 tick changes from there.
  EXPECT_EQ(cleared - key_tick, 15 * 2 + 18);
  EXPECT_EQ(TickOf(run, "tone 300 0.5"), key_tick + 15 * 2);

  const std::vector<std::string> after = EventsFrom(run, PrintEvent(2, 40, std::string(30, ' ')));
  const std::vector<std::string> typed = Typed(c.won ? "YOU WON. " : "YOU LOST.");
  ASSERT_GT(after.size(), typed.size() + 1);
  EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.begin() + 1 + typed.size()), typed);
  // The first banner names the winner of the toss.
  const auto banner = std::find_if(after.begin(), after.end(), [](const std::string& e) {
    return e.starts_with("print 13 39");
  });
  ASSERT_NE(banner, after.end());
  EXPECT_EQ(*banner, PrintEvent(13, 39, c.won ? "YOUR" : " MY "));
  if (c.won) {
    // The player's turn waits at once: the computer has not moved.
    EXPECT_FALSE(std::any_of(banner, after.end(),
                             [](const std::string& e) { return e.starts_with("tone 100 0.2"); }));
  } else {
    // "YOU LOST." stays through the banner, then the computer moves and hands over.
    const auto cleared_again =
        std::find(banner, after.end(), PrintEvent(2, 40, std::string(30, ' ')));
    ASSERT_NE(cleared_again, after.end());
    EXPECT_TRUE(std::any_of(cleared_again, after.end(),
                            [](const std::string& e) { return e == "tone 400 0.3"; }));
    EXPECT_EQ(std::count(after.begin(), after.end(), PrintEvent(13, 39, "YOUR")), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CoinToss,
    testing::Values(Toss{"HeadsCalledLowerWins", kHeadsTime, "h", kHeads, true},
                    Toss{"HeadsCalledTailsLoses", kHeadsTime, "T", kHeads, false},
                    Toss{"TailsCalledLowerWins", kTailsTime, "t", kTails, true},
                    Toss{"TailsCalledHeadsLoses", kTailsTime, "H", kTails, false}),
    [](const testing::TestParamInfo<Toss>& info) { return info.param.name; });

TEST(CoinToss, OnlyHOrTCallsTheCoin) {
  FlowSettings settings;
  settings.time = kHeadsTime;
  const FlowRun run = RunFlow("key x\nkey enter\nkey esc\nkey up\nkey 5\nkey h\n", settings);
  const std::vector<std::string> events =
      EventsFrom(run, PrintEvent(2, 40, " FLIP COIN?  <H>eads <T>ails"));
  ASSERT_GE(events.size(), 2u);
  // Every key is taken, but the throws begin only after the h.
  const auto h = std::find(events.begin(), events.end(), "key 104 35");
  ASSERT_NE(h, events.end());
  EXPECT_EQ(std::count_if(events.begin(), h,
                          [](const std::string& e) { return e.starts_with("print 2 40"); }),
            1);
  EXPECT_EQ(*(h + 1), PrintEvent(2, 40, kHeads));
}

struct FirstTurnScene {
  int calls = 0;
  Point pointer;
  bool visible = false;
  int limits[4] = {};
  KeyCursor cursor;
  int under_cursor = -1;
  int16_t board_number = 0;
};

FirstTurnScene FirstPlayersTurn(bool mouse) {
  FirstTurnScene scene;
  FlowSettings settings;
  settings.time = kHeadsTime;
  settings.mouse = mouse;
  settings.at_input_wait = [&scene](Game& game) {
    // The last call is the player's first wait, when the script is used up.
    ++scene.calls;
    scene.pointer = game.machine.mouse.MouseGetPosition();
    scene.visible = game.machine.mouse.Visible();
    scene.limits[0] = game.machine.mouse.XMin();
    scene.limits[1] = game.machine.mouse.XMax();
    scene.limits[2] = game.machine.mouse.YMin();
    scene.limits[3] = game.machine.mouse.YMax();
    scene.cursor = game.key_cursor;
    scene.under_cursor =
        game.machine.screen.ReadPixel(game.board.ColumnX[1] + 2, game.board.RowY[1] + 2);
    scene.board_number = game.BoardNumber;
  };
  const FlowRun run = RunFlow("key h\n", settings);
  EXPECT_EQ(run.status, 0);
  return scene;
}

TEST(GameStart, WithAMouseThePointerWaitsOnTheFirstCellConfinedToTheBoard) {
  const FirstTurnScene scene = FirstPlayersTurn(true);
  EXPECT_EQ(scene.calls, 2);
  EXPECT_TRUE(scene.visible);
  EXPECT_EQ(scene.pointer.x, 30);
  EXPECT_EQ(scene.pointer.y, 25);
  EXPECT_EQ(scene.limits[0], 29);
  EXPECT_EQ(scene.limits[1], 600);
  EXPECT_EQ(scene.limits[2], 25);
  EXPECT_EQ(scene.limits[3], 188);
  EXPECT_GE(scene.board_number, 1);
  EXPECT_LE(scene.board_number, 5);
}

TEST(GameStart, WithoutAMouseTheKeyCursorStartsOnTheFirstCell) {
  const FirstTurnScene scene = FirstPlayersTurn(false);
  EXPECT_EQ(scene.calls, 2);
  EXPECT_FALSE(scene.visible);
  EXPECT_EQ(scene.cursor.column, 1);
  EXPECT_EQ(scene.cursor.row, 1);
  EXPECT_TRUE(scene.cursor.box_drawn);
  EXPECT_EQ(scene.under_cursor, 12);
}

}  // namespace
}  // namespace kelvara
