// The player's turn on drawn positions: steering the cursor, the refusals, clicks on the
// grid's lines and edges, the flips in their order and timing, input typed meanwhile, and
// which keys count as commands.
#include "rules/player_turn.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "board/snapshot.h"
#include "support/state_run.h"

namespace kelvara {
namespace {

using test::Click;
using test::Press;
using test::Rows;
using test::StateFixture;
using CellKey = std::pair<int, int>;

// Row 2: Red, White, Blocked, then Empty cells where Red captures nothing.
constexpr std::string_view kRefusals = R"(
  .......................
  ..RW#..................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
)";

bool BoxAt(const StateFixture& f, int column, int row) {
  return f.machine.screen.ReadPixel(f.game.board.ColumnX[column] + 2, f.game.board.RowY[row] + 2) ==
         12;
}

void SteerTo(StateFixture& f, int column, int row) {
  for (int c = 1; c < column; ++c) f.host.inputs.push_back(Press("right"));
  for (int r = 1; r < row; ++r) f.host.inputs.push_back(Press("down"));
}

TEST(PlayerTurnKeys, ArrowsStopAtTheEdgesAndTheBoxLeavesCellsAsTheyWere) {
  StateFixture f;
  f.Draw(kRefusals);
  // Left and Up at (1, 1) do nothing; then over the Red piece on (3, 2) to (4, 3).
  for (const char* arrow : {"left", "up", "right", "right", "down", "right", "down"}) {
    f.host.inputs.push_back(Press(arrow));
  }
  EXPECT_EQ(f.Run(&PlayerTurn), State::kEnd);
  EXPECT_EQ(f.game.key_cursor.column, 4);
  EXPECT_EQ(f.game.key_cursor.row, 3);
  EXPECT_TRUE(f.game.key_cursor.box_drawn);
  EXPECT_TRUE(BoxAt(f, 4, 3));
  const Board& board = f.game.board;
  EXPECT_EQ(f.machine.screen.ReadPixel(board.ColumnX[1] + 2, board.RowY[1] + 2), kEmptyColour);
  EXPECT_EQ(f.machine.screen.ReadPixel(board.ColumnX[3] + 2, board.RowY[2] + 2), kRedColour);
  EXPECT_EQ(f.Picture(), Rows(kRefusals));
  EXPECT_EQ(f.host.Count("bell"), 0);
}

TEST(PlayerTurnKeys, TheCursorRunsToTheLastColumnAndRowButNoFurther) {
  StateFixture f;
  for (int i = 0; i < 25; ++i) f.host.inputs.push_back(Press("right"));
  for (int i = 0; i < 16; ++i) f.host.inputs.push_back(Press("down"));
  EXPECT_EQ(f.Run(&PlayerTurn), State::kEnd);
  EXPECT_EQ(f.game.key_cursor.column, 23);
  EXPECT_EQ(f.game.key_cursor.row, 14);
  EXPECT_TRUE(BoxAt(f, 23, 14));
}

struct Refusal {
  const char* name;
  int column;
  int bells;
  bool cursor_back_home;
};

class PlayerTurnRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(PlayerTurnRefusal, BeepsAndLeavesTheBoardAsItWas) {
  const Refusal& c = GetParam();
  StateFixture f;
  f.Draw(kRefusals);
  SteerTo(f, c.column, 2);
  f.host.inputs.push_back(Press("space"));
  EXPECT_EQ(f.Run(&PlayerTurn), State::kEnd);
  EXPECT_EQ(f.host.Count("bell"), c.bells);
  EXPECT_EQ(f.Picture(), Rows(kRefusals));
  EXPECT_EQ(f.game.TakeBackAllowed, 0);
  const KeyCursor& cursor = f.game.key_cursor;
  if (c.cursor_back_home) {
    // The piece was shown with its closing tone, then taken away between two beeps.
    EXPECT_EQ(f.host.Count("tone 400 0.5"), 1);
    EXPECT_EQ(cursor.column, 1);
    EXPECT_EQ(cursor.row, 1);
    EXPECT_TRUE(BoxAt(f, 1, 1));
    EXPECT_FALSE(BoxAt(f, c.column, 2));
  } else {
    EXPECT_EQ(f.host.Count("tone"), 0);
    EXPECT_EQ(cursor.column, c.column);
    EXPECT_EQ(cursor.row, 2);
    EXPECT_TRUE(BoxAt(f, c.column, 2));
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, PlayerTurnRefusal,
                         testing::Values(Refusal{"Red", 3, 1, false}, Refusal{"White", 4, 1, false},
                                         Refusal{"Blocked", 5, 1, false},
                                         Refusal{"CapturesNothing", 6, 2, true}),
                         [](const testing::TestParamInfo<Refusal>& info) {
                           return info.param.name;
                         });

TEST(PlayerTurnKeys, APlacementThatCapturesNothingIsStillTheSnapshotAndTakesItsTime) {
  StateFixture f;
  f.Draw(kRefusals);
  BoardSnapshot before;
  TakeSnapshot(f.game.board, before);
  SteerTo(f, 6, 2);
  f.host.inputs.push_back(Press("space"));
  EXPECT_EQ(f.Run(&PlayerTurn), State::kEnd);
  EXPECT_EQ(f.game.snapshot.slots, before.slots);
  // The space bar was taken at tick 0; the piece stands 5 + 10 + 3 ticks before the beep.
  EXPECT_EQ(f.host.TickOf("bell"), 18u);
}

// Red on (21, 5) closes the White on (22, 5) for a piece on (23, 5).
constexpr std::string_view kLastColumnMove = R"(
  .......................
  .......................
  .......................
  .......................
  ....................RW.
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
)";

struct Point2 {
  const char* name;
  int x;
  int y;
};

class PlayerTurnClickOffCell : public testing::TestWithParam<Point2> {};

TEST_P(PlayerTurnClickOffCell, BeepsAndShowsThePointerAgain) {
  const Point2& c = GetParam();
  StateFixture f(/*mouse=*/true);
  f.Draw(kLastColumnMove);
  f.host.inputs.push_back(Click(c.x, c.y));
  EXPECT_EQ(f.Run(&PlayerTurn), State::kEnd);
  EXPECT_EQ(f.host.Count("bell"), 1);
  EXPECT_EQ(f.host.Count("tone"), 0);
  EXPECT_TRUE(f.machine.mouse.Visible());
  EXPECT_EQ(f.Picture(), Rows(kLastColumnMove));
}

// ColumnX[3] = 80 and RowY[5] = 69 are grid lines; x = 29, y = 25 and y = 179..188 are the
// pointer's limits beyond the cells.
INSTANTIATE_TEST_SUITE_P(
    Points, PlayerTurnClickOffCell,
    testing::Values(Point2{"VerticalLine", 80, 74}, Point2{"HorizontalLine", 92, 69},
                    Point2{"LeftLimit", 29, 74}, Point2{"TopLimit", 92, 25},
                    Point2{"BottomLine", 92, 179}, Point2{"BelowTheGrid", 92, 188}),
    [](const testing::TestParamInfo<Point2>& info) { return info.param.name; });

TEST(PlayerTurnMouse, TheRightButtonAtTheRightLimitPlacesInTheLastColumn) {
  StateFixture f(/*mouse=*/true);
  f.Draw(kLastColumnMove);
  f.game.TurnBannerCount = 1;
  f.host.inputs.push_back(Click(600, 74, /*button=*/1));
  EXPECT_EQ(f.Run(&PlayerTurn), State::kComputerTurn);
  EXPECT_EQ(ReadCell(f.game.board, 23, 5), CellState::kRed);
  EXPECT_EQ(ReadCell(f.game.board, 22, 5), CellState::kRed);
  EXPECT_EQ(f.game.TakeBackAllowed, 1);
  // The pointer stays hidden: the computer's turn takes it from here.
  EXPECT_FALSE(f.machine.mouse.Visible());
  EXPECT_TRUE(f.host.Has("print 13 39 \" MY \""));
}

TEST(PlayerTurnMouse, SpaceAndArrowsDoNothingWithAMouse) {
  StateFixture f(/*mouse=*/true);
  f.Draw(kLastColumnMove);
  f.host.inputs = {Press("right"), Press("space"), Press("down")};
  EXPECT_EQ(f.Run(&PlayerTurn), State::kEnd);
  EXPECT_EQ(f.host.Count("bell"), 0);
  EXPECT_FALSE(BoxAt(f, 1, 1));
  EXPECT_FALSE(BoxAt(f, 2, 1));
  EXPECT_EQ(f.Picture(), Rows(kLastColumnMove));
}

// A piece on (10, 7) closes a run in every direction: 2 East, 1 West, 2 North, 1 South,
// 1 South-east, 2 North-east, 1 South-west, 3 North-west. (20, 12) and (21, 12) are for a
// second move.
constexpr std::string_view kEightDirections = R"(
  .......................
  .......................
  .....R.................
  ......W..R..R..........
  .......W.W.W...........
  ........WWW............
  .......RW.WWR..........
  ........WWW............
  .......R.R.R...........
  .......................
  .......................
  ...................WR..
  .......................
  .......................
)";

constexpr std::string_view kEightDirectionsAfter = R"(
  .......................
  .......................
  .....R.................
  ......R..R..R..........
  .......R.R.R...........
  ........RRR............
  .......RRRRRR..........
  ........RRR............
  .......R.R.R...........
  .......................
  .......................
  ...................WR..
  .......................
  .......................
)";

TEST(PlayerTurnFlips, EastFirstNorthWestLastEachRunFromTheCellOutwards) {
  StateFixture f(/*mouse=*/true);
  f.Draw(kEightDirections);
  f.game.TurnBannerCount = 1;
  std::vector<CellKey> flashes;
  f.host.at_tick = [&] {
    for (int column = 1; column <= kColumns; ++column) {
      for (int row = 1; row <= kRows; ++row) {
        const CellKey cell{column, row};
        if (f.ShowsFlash(column, row) && (flashes.empty() || flashes.back() != cell)) {
          flashes.push_back(cell);
        }
      }
    }
  };
  f.host.inputs.push_back(Click(f.CentreX(10), f.CentreY(7)));

  EXPECT_EQ(f.Run(&PlayerTurn), State::kComputerTurn);

  EXPECT_EQ(flashes, (std::vector<CellKey>{{11, 7},
                                           {12, 7},
                                           {9, 7},
                                           {10, 6},
                                           {10, 5},
                                           {10, 8},
                                           {11, 8},
                                           {11, 6},
                                           {12, 5},
                                           {9, 8},
                                           {9, 6},
                                           {8, 5},
                                           {7, 4}}));
  EXPECT_EQ(f.Picture(), Rows(kEightDirectionsAfter));
  // Per piece a flip tone and a settle tone, then the closing tone, then the turn change's.
  std::vector<std::string> expected;
  for (int i = 0; i < 13; ++i) {
    expected.push_back("tone 300 0.3");
    expected.push_back("tone 200 0.2");
  }
  expected.push_back("tone 400 0.5");
  expected.push_back("tone 200 0.5");
  EXPECT_EQ(f.host.Lines("tone"), expected);
  // The click was taken at tick 0: 5 + 7 per piece + 13 ticks before the score line.
  EXPECT_EQ(f.host.TickOf("print 2 5"), 5u + 7u * 13u + 13u);
}

TEST(PlayerTurnFlips, KeysTypedDuringTheAnimationAreDroppedAClickIsKept) {
  StateFixture f(/*mouse=*/true);
  f.Draw(kEightDirections);
  f.game.TurnBannerCount = 1;
  f.host.inputs = {Click(f.CentreX(10), f.CentreY(7)), Press("o", 3),
                   Click(f.CentreX(19), f.CentreY(12), 0, 1)};
  ASSERT_EQ(f.Run(&PlayerTurn), State::kComputerTurn);
  ASSERT_TRUE(f.host.inputs.empty());
  f.game.TurnBannerCount = 1;
  // The next turn acts on the click at once, and the option menu never opens.
  EXPECT_EQ(f.Run(&PlayerTurn), State::kComputerTurn);
  EXPECT_EQ(ReadCell(f.game.board, 20, 12), CellState::kRed);
  EXPECT_FALSE(f.host.Has("OPTION MENU"));
}

struct CommandKey {
  const char* name;
  Key key;
  bool opens;
};

class PlayerTurnCommandKey : public testing::TestWithParam<CommandKey> {};

// The option menu stands for every command: a key counts when scan code and character agree.
TEST_P(PlayerTurnCommandKey, MatchesScanCodeAndCharacterTogether) {
  const CommandKey& c = GetParam();
  StateFixture f;
  f.host.inputs.push_back(Press(c.key));
  EXPECT_EQ(f.Run(&PlayerTurn), State::kEnd);
  EXPECT_EQ(f.host.Has(" KEY OPTION MENU "), c.opens);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PlayerTurnCommandKey,
    testing::Values(CommandKey{"Lower", {'o', 24}, true}, CommandKey{"Upper", {'O', 24}, true},
                    CommandKey{"Ctrl", {15, 24}, false}, CommandKey{"Alt", {0, 24}, false},
                    CommandKey{"OtherScan", {'o', 25}, false}),
    [](const testing::TestParamInfo<CommandKey>& info) { return info.param.name; });

TEST(PlayerTurnKeys, TakeBackCountsOnlyOnceThePlayerHasMoved) {
  for (int16_t allowed : {0, 1}) {
    StateFixture f;
    f.Draw(kRefusals);
    TakeSnapshot(f.game.board, f.game.snapshot);
    f.game.TakeBackAllowed = allowed;
    f.host.inputs = {Press("right"), Press("t")};
    EXPECT_EQ(f.Run(&PlayerTurn), State::kEnd);
    // The take-back recounts the score; afterwards the cursor starts again from (1, 1).
    EXPECT_EQ(f.host.Has("print 2 5"), allowed == 1) << "allowed " << allowed;
    EXPECT_EQ(f.game.key_cursor.column, allowed ? 1 : 2) << "allowed " << allowed;
  }
}

}  // namespace
}  // namespace kelvara
