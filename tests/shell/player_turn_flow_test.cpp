// The player's turn on the real program, headless, from the first turn of a game whose toss
// the player wins: refused placements, clicks off the cells, and input typed while the game
// is busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "rules/capture_scan.h"
#include "support/auto_player.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

using test::FlowRun;
using test::FlowSettings;
using test::RunFlow;

// From this time of day a call of heads wins the toss.
constexpr const char* kWonTime = "12:00:01";

struct Position {
  std::string letters;  // row by row, "W", "R", "." Empty, "#" Blocked
  KeyCursor cursor;
  test::CellChoice best;
};

std::string Letters(const Board& board) {
  std::string letters;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      switch (ReadCell(board, column, row)) {
        case CellState::kRed:
          letters += 'R';
          break;
        case CellState::kWhite:
          letters += 'W';
          break;
        case CellState::kEmpty:
          letters += '.';
          break;
        default:
          letters += '#';
          break;
      }
    }
    letters += '\n';
  }
  return letters;
}

// The board and the key cursor at the last wait of a run from kWonTime.
Position LastWait(const std::string& script, bool mouse, FlowRun* run = nullptr) {
  Position position;
  FlowSettings settings;
  settings.time = kWonTime;
  settings.mouse = mouse;
  settings.at_input_wait = [&position](Game& game) {
    position.letters = Letters(game.board);
    position.cursor = game.key_cursor;
    if (const auto best = test::BestRedMove(game.board)) position.best = *best;
  };
  FlowRun result = RunFlow(script, settings);
  EXPECT_EQ(result.status, 0);
  if (run != nullptr) *run = std::move(result);
  return position;
}

char At(const Position& position, int column, int row) {
  return position.letters[(row - 1) * (kColumns + 1) + column - 1];
}

// The first cell, column by column, showing the letter, where Red captures nothing.
std::optional<test::CellChoice> FindCell(const Position& position, char letter,
                                         const std::string& script) {
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      if (At(position, column, row) != letter) continue;
      if (letter != '.') return test::CellChoice{column, row};
      // An Empty cell: ask the live board whether Red would capture there.
      bool captures = false;
      FlowSettings settings;
      settings.time = kWonTime;
      settings.at_input_wait = [&](Game& game) {
        captures = CaptureScan(game.board, column, row, CellState::kRed).total > 0;
      };
      (void)RunFlow(script, settings);
      if (!captures) return test::CellChoice{column, row};
    }
  }
  return std::nullopt;
}

// What happened after the first banner, in the player's first turn.
std::vector<std::string> InFirstTurn(const FlowRun& run) {
  const std::vector<std::string> events = run.Events();
  const auto banner = std::find(events.begin(), events.end(), "print 14 39 \"TURN\"");
  return {banner == events.end() ? banner : banner + 1, events.end()};
}

int CountIn(const std::vector<std::string>& events, std::string_view prefix) {
  return static_cast<int>(
      std::count_if(events.begin(), events.end(),
                    [prefix](const std::string& e) { return e.starts_with(prefix); }));
}

std::string SteerFrom(KeyCursor& cursor, test::CellChoice cell) {
  std::string keys;
  for (; cursor.column < cell.column; ++cursor.column) keys += "key right\n";
  for (; cursor.column > cell.column; --cursor.column) keys += "key left\n";
  for (; cursor.row < cell.row; ++cursor.row) keys += "key down\n";
  for (; cursor.row > cell.row; --cursor.row) keys += "key up\n";
  return keys + "key space\n";
}

TEST(PlayerTurnFlow, RefusedPlacementsBeepAndLeaveTheBoard) {
  const Position start = LastWait("key h\n", /*mouse=*/false);
  ASSERT_EQ(start.cursor.column, 1);
  const auto red = FindCell(start, 'R', "key h\n");
  const auto white = FindCell(start, 'W', "key h\n");
  const auto blocked = FindCell(start, '#', "key h\n");
  const auto empty = FindCell(start, '.', "key h\n");
  ASSERT_TRUE(red && white && blocked && empty);

  KeyCursor cursor = start.cursor;
  std::string script = "key h\n";
  script += SteerFrom(cursor, *red);
  script += SteerFrom(cursor, *white);
  script += SteerFrom(cursor, *blocked);
  // The refusals leave the cursor where it is; steer on from there.
  script += SteerFrom(cursor, *empty);
  FlowRun run;
  const Position end = LastWait(script, /*mouse=*/false, &run);

  EXPECT_EQ(end.letters, start.letters);
  // One beep each for the three occupied cells, two for the piece that captured nothing,
  // which was shown with its closing tone and taken away again.
  const std::vector<std::string> turn = InFirstTurn(run);
  EXPECT_EQ(CountIn(turn, "bell"), 3 + 2);
  EXPECT_EQ(CountIn(turn, "tone 400 0.5"), 1);
  EXPECT_EQ(end.cursor.column, 1);
  EXPECT_EQ(end.cursor.row, 1);
  EXPECT_TRUE(end.cursor.box_drawn);
  EXPECT_EQ(CountIn(turn, "print 13 39"), 0);
}

TEST(PlayerTurnFlow, ClicksOnGridLinesAndOutsideTheGridFindNoCell) {
  const Position start = LastWait("key h\n", /*mouse=*/true);
  FlowRun run;
  // x = 80 and y = 69 are grid lines; (10, 10) is held at the pointer's limits (29, 25);
  // y = 185 lies below the last row.
  const Position end =
      LastWait("key h\nclick 80 74\nclick 92 69 right\nclick 10 10\nclick 300 185\n", true, &run);
  EXPECT_EQ(end.letters, start.letters);
  const std::vector<std::string> turn = InFirstTurn(run);
  EXPECT_EQ(CountIn(turn, "bell"), 4);
  EXPECT_EQ(CountIn(turn, "tone"), 0);
  const std::vector<std::string> presses = [&run] {
    std::vector<std::string> lines;
    for (const std::string& event : run.Events()) {
      if (event.starts_with("mouse")) lines.push_back(event);
    }
    return lines;
  }();
  EXPECT_EQ(presses, (std::vector<std::string>{"mouse 1 0 80 74", "mouse 0 1 92 69",
                                               "mouse 1 0 29 25", "mouse 1 0 300 185"}));
}

TEST(PlayerTurnFlow, KeysTypedWhileTheGameIsBusyAreDroppedAClickIsActedOn) {
  const Position start = LastWait("key h\n", /*mouse=*/true);
  ASSERT_NE(start.best.column, 0);
  const int x = 30 + 25 * (start.best.column - 1) + 12;
  const int y = 25 + 11 * (start.best.row - 1) + 5;
  // An O during the flips, a click a tick later.
  FlowRun run;
  (void)LastWait("key h\nclick " + std::to_string(x) + " " + std::to_string(y) +
                     "\nwait 3\nkey o\nwait 1\nclick 400 100\n",
                 true, &run);
  EXPECT_FALSE(run.Has("key 111 24"));
  EXPECT_FALSE(run.Has("OPTION MENU"));
  // The computer moved and handed the pointer back on the first cell; the click counted then
  // is taken at once, where the pointer is at that moment.
  std::vector<std::string> presses;
  for (const std::string& event : run.Events()) {
    if (event.starts_with("mouse")) presses.push_back(event);
  }
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[1], "mouse 1 0 36 30");
  const std::vector<std::string> events = run.Events();
  const auto banner = std::find(events.begin(), events.end(), "print 13 39 \"YOUR\"");
  const auto press = std::find(events.begin(), events.end(), presses[1]);
  EXPECT_LT(banner, press);
}

}  // namespace
}  // namespace kelvara
