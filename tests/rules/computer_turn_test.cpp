// The computer's choice, checked against tables worked out by hand for small positions: which
// cells capture how much, which of them are candidates, and which weigh the most.
#include "rules/computer_turn.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "rules/square_weights.h"
#include "support/board_picture.h"
#include "support/state_run.h"

namespace kelvara {
namespace {

using CellKey = std::pair<int, int>;  // column, row

// Row 1: Red 2..4 closed by White on 5, so the corner (1, 1) captures 3 East.
// Row 7: Red 11..14 closed by White on 15, so (10, 7) captures 4 East.
// Row 14: Red 21..22 closed by White on 20, so the corner (23, 14) captures 2 West.
// No other Empty cell closes a run.
constexpr std::string_view kCornerPosition = R"(
  .RRRW..................
  .......................
  .......................
  .......................
  .......................
  .......................
  ..........RRRRW........
  .......................
  .......................
  .......................
  .......................
  .......................
  .......................
  ...................WRR.
)";

void ExpectCaptureTable(const ComputerEvaluation& evaluation,
                        const std::map<CellKey, int>& expected) {
  ASSERT_EQ(evaluation.capture_table.size(), static_cast<size_t>(kCells));
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      const CaptureEntry& entry = evaluation.capture_table[CellIndex(column, row) - 1];
      EXPECT_EQ(entry.column, column);
      EXPECT_EQ(entry.row, row);
      const auto found = expected.find({column, row});
      const int count = found == expected.end() ? 0 : found->second;
      EXPECT_EQ(entry.count, count) << "cell (" << column << ", " << row << ")";
    }
  }
}

std::vector<CellKey> Cells(const std::vector<CandidateEntry>& list) {
  std::vector<CellKey> cells;
  for (const CandidateEntry& entry : list) cells.emplace_back(entry.column, entry.row);
  return cells;
}

TEST(ComputerChoice, CornerCapturingOneFewerBeatsTheBestCount) {
  test::BoardFixture fixture;
  fixture.Draw(kCornerPosition);
  SquareWeights weights{};
  ComputeSquareWeights(fixture.board(), 2, weights);

  const ComputerEvaluation evaluation = EvaluateComputerMoves(fixture.board(), weights);

  ExpectCaptureTable(evaluation, {{{1, 1}, 3}, {{10, 7}, 4}, {{23, 14}, 2}});
  EXPECT_EQ(evaluation.max_captures, 4);
  // Two short of the best, the other corner is no candidate, although it weighs as much.
  ASSERT_EQ(evaluation.candidate_list.size(), 2u);
  EXPECT_EQ(evaluation.candidate_list[0].column, 1);
  EXPECT_EQ(evaluation.candidate_list[0].row, 1);
  EXPECT_EQ(evaluation.candidate_list[0].weight, 10);
  EXPECT_EQ(evaluation.candidate_list[1].column, 10);
  EXPECT_EQ(evaluation.candidate_list[1].row, 7);
  EXPECT_EQ(evaluation.candidate_list[1].weight, 0);
  EXPECT_EQ(evaluation.best_weight, 10);
  EXPECT_EQ(Cells(evaluation.best_list), (std::vector<CellKey>{{1, 1}}));
}

// (5, 7) captures (5, 6) North, closed by (5, 5); (8, 2) captures (9, 3) South-east, closed by
// (10, 4). The Red run of row 10 meets a Blocked cell before its White, and the Red run of
// column 20 is open at both ends, so neither closes. The corner weighs the most but captures
// nothing.
constexpr std::string_view kBestCountOnePosition = R"(
  .......................
  .......................
  ........R..............
  .........W.............
  ....W..................
  ....R..................
  .......................
  .......................
  .......................
  ....RRRRR#W............
  ...................R...
  ...................R...
  ...................R...
  .......................
)";

TEST(ComputerChoice, WithBestCountOneNothingThatCapturesNothingIsACandidate) {
  test::BoardFixture fixture;
  fixture.Draw(kBestCountOnePosition);
  SquareWeights weights{};
  weights[CellIndex(1, 1)] = 10;
  weights[CellIndex(5, 7)] = 3;
  weights[CellIndex(8, 2)] = -6;

  const ComputerEvaluation evaluation = EvaluateComputerMoves(fixture.board(), weights);

  ExpectCaptureTable(evaluation, {{{5, 7}, 1}, {{8, 2}, 1}});
  EXPECT_EQ(evaluation.max_captures, 1);
  // In CellIndex order: column 5 before column 8.
  EXPECT_EQ(Cells(evaluation.candidate_list), (std::vector<CellKey>{{5, 7}, {8, 2}}));
  EXPECT_EQ(evaluation.candidate_list[0].weight, 3);
  EXPECT_EQ(evaluation.candidate_list[1].weight, -6);
  EXPECT_EQ(evaluation.best_weight, 3);
  EXPECT_EQ(Cells(evaluation.best_list), (std::vector<CellKey>{{5, 7}}));
}

TEST(ComputerChoice, OneShortCompetesEquallyAndEveryBestWeightIsKept) {
  test::BoardFixture fixture;
  // (4, 5), (10, 5) and (16, 5) capture 2 West; (20, 9) captures 1 East.
  fixture.Draw(R"(
    .......................
    .......................
    .......................
    .......................
    WRR...WRR...WRR........
    .......................
    .......................
    .......................
    ....................RW.
    .......................
    .......................
    .......................
    .......................
    .......................
  )");
  SquareWeights weights{};
  weights[CellIndex(4, 5)] = 4;
  weights[CellIndex(10, 5)] = 3;
  weights[CellIndex(16, 5)] = 4;
  weights[CellIndex(20, 9)] = 4;

  const ComputerEvaluation evaluation = EvaluateComputerMoves(fixture.board(), weights);

  ExpectCaptureTable(evaluation, {{{4, 5}, 2}, {{10, 5}, 2}, {{16, 5}, 2}, {{20, 9}, 1}});
  EXPECT_EQ(evaluation.max_captures, 2);
  EXPECT_EQ(Cells(evaluation.candidate_list),
            (std::vector<CellKey>{{4, 5}, {10, 5}, {16, 5}, {20, 9}}));
  EXPECT_EQ(evaluation.best_weight, 4);
  EXPECT_EQ(Cells(evaluation.best_list), (std::vector<CellKey>{{4, 5}, {16, 5}, {20, 9}}));
}

TEST(ComputerChoice, NoCapturingCellMeansNoCandidates) {
  test::BoardFixture fixture;
  // Red runs open at both ends or closed only by Red; White alone cannot capture White.
  fixture.Draw(R"(
    RRRRRRRRRRRRRRRRRRRRRRR
    .......................
    ..W.W..................
    .......................
    .......................
    .......................
    .......................
    ..........R............
    .......................
    .......................
    .......................
    .......................
    .......................
    .......................
  )");
  SquareWeights weights{};
  const ComputerEvaluation evaluation = EvaluateComputerMoves(fixture.board(), weights);
  ExpectCaptureTable(evaluation, {});
  EXPECT_EQ(evaluation.max_captures, 0);
  EXPECT_TRUE(evaluation.candidate_list.empty());
  EXPECT_TRUE(evaluation.best_list.empty());
}

// The computer's whole turn on drawn positions: the cursor path, placing and flipping, the
// hand-over, and the pass when nothing captures.

// One capture for White at (column, row): Red beside it to the East, White beyond.
std::string OneMoveAt(int column, int row) {
  std::string picture;
  for (int r = 1; r <= kRows; ++r) {
    std::string line(kColumns, '.');
    if (r == row) {
      line[column] = 'R';
      line[column + 1] = 'W';
    }
    picture += line + '\n';
  }
  return picture;
}

struct PathCase {
  const char* name;
  int column;
  int row;
  int tones;
  std::vector<CellKey> outlines;
};

std::vector<CellKey> ColumnFrom(int column, int rows) {
  std::vector<CellKey> cells;
  for (int row = 1; row <= rows; ++row) cells.emplace_back(column, row);
  return cells;
}

std::vector<CellKey> Concat(std::vector<CellKey> a, const std::vector<CellKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ComputerCursorPath : public testing::TestWithParam<PathCase> {};

TEST_P(ComputerCursorPath, RunsAlongTheTopRowThenDownTheColumn) {
  const PathCase& c = GetParam();
  test::StateFixture f;
  f.Draw(OneMoveAt(c.column, c.row));
  std::vector<CellKey> outlines;
  f.host.at_tick = [&] {
    for (int column = 1; column <= kColumns; ++column) {
      for (int row = 1; row <= kRows; ++row) {
        const CellKey cell{column, row};
        const bool box = f.machine.screen.ReadPixel(f.game.board.ColumnX[column] + 2,
                                                    f.game.board.RowY[row] + 2) == 12;
        if (box && (outlines.empty() || outlines.back() != cell)) outlines.push_back(cell);
      }
    }
  };
  EXPECT_EQ(f.Run(&ComputerTurn), State::kPlayerPass);
  EXPECT_EQ(f.host.Count("tone 100 0.2"), c.tones);
  EXPECT_EQ(outlines, c.outlines);
  EXPECT_EQ(ReadCell(f.game.board, c.column, c.row), CellState::kWhite);
  EXPECT_EQ(ReadCell(f.game.board, c.column + 1, c.row), CellState::kWhite);
  // The whole turn in ticks: a second to think, 2 per step of the path and 8 after it, a second
  // for the placed piece, 7 for the one flipped, 10 after the closing tone and 3.
  EXPECT_EQ(f.host.ticks, 18u + 2u * c.tones + 8u + 18u + 7u + 10u + 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ComputerCursorPath,
    testing::Values(
        // At (1, 1) the top row's step draws nothing; the column's step draws the outline.
        PathCase{"TopLeft", 1, 1, 2, {{1, 1}}},
        PathCase{"LeftHalf", 5, 3, 8, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}, {5, 3}}},
        // The last column of the left half still runs along the top row from column 1.
        PathCase{"Column12LastOfTheLeftHalf", 12, 2, 14,
                 Concat({{1, 1},
                         {2, 1},
                         {3, 1},
                         {4, 1},
                         {5, 1},
                         {6, 1},
                         {7, 1},
                         {8, 1},
                         {9, 1},
                         {10, 1},
                         {11, 1}},
                        ColumnFrom(12, 2))},
        PathCase{"Column13HasNoTopRow", 13, 4, 4, ColumnFrom(13, 4)},
        PathCase{"Column14OneTopStepWithoutOutline", 14, 2, 3, ColumnFrom(14, 2)},
        PathCase{
            "RightHalf", 20, 14, 21,
            Concat({{14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}}, ColumnFrom(20, 14))}),
    [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST(ComputerTurn, TheOutlineLeavesPiecesAndBlockedCellsOnThePathAsTheyWere) {
  test::StateFixture f;
  // Row 1 holds a Blocked cell and a Red piece that closes nothing; the move is (6, 3).
  std::string picture = OneMoveAt(6, 3);
  picture[1] = '#';
  picture[3] = 'R';
  f.Draw(picture);
  EXPECT_EQ(f.Run(&ComputerTurn), State::kPlayerPass);
  std::string after = picture;
  after[(kColumns + 1) * 2 + 5] = 'W';
  after[(kColumns + 1) * 2 + 6] = 'W';
  EXPECT_EQ(f.Picture(), after);
  const Board& board = f.game.board;
  EXPECT_EQ(f.machine.screen.ReadPixel(board.ColumnX[2] + 2, board.RowY[1] + 2), kBlockedColour);
  EXPECT_EQ(f.machine.screen.ReadPixel(board.ColumnX[4] + 2, board.RowY[1] + 2), kRedColour);
}

TEST(ComputerTurn, WithAMouseThePointerTravelsAndIsHandedBackOnTheFirstCell) {
  test::StateFixture f(/*mouse=*/true);
  // After White takes (5, 3), Red can still capture (2, 9) from (3, 9); White cannot.
  std::string picture = OneMoveAt(5, 3);
  picture[(kColumns + 1) * 8 + 0] = 'R';
  picture[(kColumns + 1) * 8 + 1] = 'W';
  f.Draw(picture);
  f.machine.mouse.MouseHide();
  std::vector<std::pair<int, int>> shown;
  bool outline = false;
  f.host.at_tick = [&] {
    const Board& board = f.game.board;
    for (int column = 1; column <= kColumns; ++column) {
      outline |= f.machine.screen.ReadPixel(board.ColumnX[column] + 2, board.RowY[1] + 2) == 12;
    }
    if (!f.machine.mouse.Visible()) return;
    const Point at = f.machine.mouse.MouseGetPosition();
    if (shown.empty() || shown.back() != std::make_pair<int, int>(at.x, at.y)) {
      shown.emplace_back(at.x, at.y);
    }
  };
  EXPECT_EQ(f.Run(&ComputerTurn), State::kPlayerTurn);
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{
                       {36, 30}, {61, 30}, {86, 30}, {111, 30}, {136, 30}, {136, 41}, {136, 52}}));
  EXPECT_FALSE(outline);
  EXPECT_EQ(f.host.Count("tone 100 0.2"), 8);
  // The player's banner, then the pointer shown on the first cell.
  EXPECT_TRUE(f.host.Has("print 13 39 \"YOUR\""));
  EXPECT_TRUE(f.machine.mouse.Visible());
  EXPECT_EQ(f.machine.mouse.MouseGetPosition().x, 36);
  EXPECT_EQ(f.machine.mouse.MouseGetPosition().y, 30);
  EXPECT_EQ(f.game.PlayerCanMove, 1);
}

TEST(ComputerTurn, PrefersTheCornerThatCapturesOneFewer) {
  test::StateFixture f;
  f.Draw(kCornerPosition);
  ComputeSquareWeights(f.game.board, 2, f.game.square_weights);
  f.game.ComputerPassed = 1;
  f.game.key_cursor.column = 7;
  f.game.key_cursor.box_drawn = true;
  // Red can answer from (16, 7), so the player's turn follows.
  EXPECT_EQ(f.Run(&ComputerTurn), State::kPlayerTurn);
  std::string after = test::Rows(kCornerPosition);
  after.replace(0, 5, "WWWWW");
  EXPECT_EQ(f.Picture(), after);
  EXPECT_EQ(f.game.ComputerPassed, 0);
  EXPECT_EQ(f.game.key_cursor.column, 1);
  EXPECT_FALSE(f.game.key_cursor.box_drawn);
  // Placed, a second, three flips, the closing tone.
  std::vector<std::string> expected{"tone 400 0.3"};
  for (int i = 0; i < 3; ++i) {
    expected.push_back("tone 300 0.3");
    expected.push_back("tone 200 0.2");
  }
  expected.push_back("tone 400 0.5");
  std::vector<std::string> tones = f.host.Lines("tone");
  ASSERT_GE(tones.size(), 2u + expected.size());
  // Two tones of the path come first; the turn change's tone follows.
  EXPECT_EQ(std::vector<std::string>(tones.begin() + 2, tones.begin() + 2 + expected.size()),
            expected);
}

TEST(ComputerTurn, WithNothingToCaptureItPassesWithoutDrawingOrSound) {
  test::StateFixture f;
  f.Draw(R"(
    RRRRRRRRRRRRRRRRRRRRRRR
    .......................
    ..W.W..................
    .......................
    .......................
    .......................
    .......................
    ..........R............
    .......................
    .......................
    .......................
    .......................
    .......................
    .......................
  )");
  f.game.key_cursor.column = 9;
  f.game.key_cursor.row = 4;
  f.game.key_cursor.box_drawn = true;
  PageBuffer before{};
  f.machine.screen.SavePage(before);
  EXPECT_EQ(f.Run(&ComputerTurn), State::kComputerPass);
  PageBuffer after{};
  f.machine.screen.SavePage(after);
  EXPECT_EQ(before, after);
  EXPECT_TRUE(f.host.Output().empty());
  EXPECT_EQ(f.host.ticks, 18u);
  EXPECT_EQ(f.game.key_cursor.column, 1);
  EXPECT_EQ(f.game.key_cursor.row, 1);
  EXPECT_FALSE(f.game.key_cursor.box_drawn);
}

TEST(ComputerTurn, PicksAmongEqualBestCellsByChance) {
  // (4, 5) and (4, 10) each capture one and weigh the same.
  std::string picture = OneMoveAt(4, 5);
  const std::string second = OneMoveAt(4, 10);
  const size_t row10 = (kColumns + 1) * 9;
  picture.replace(row10, kColumns, second.substr(row10, kColumns));
  std::map<CellKey, int> chosen;
  for (uint32_t state = 0; state < 32; ++state) {
    test::StateFixture f;
    f.Draw(picture);
    f.machine.random.SetState(state * 0x3F1);
    (void)f.Run(&ComputerTurn);
    for (const CellKey& cell : {CellKey{4, 5}, CellKey{4, 10}}) {
      if (ReadCell(f.game.board, cell.first, cell.second) == CellState::kWhite) ++chosen[cell];
    }
  }
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[CellKey(4, 5)] + chosen[CellKey(4, 10)], 32);
}

}  // namespace
}  // namespace kelvara
