// The computer's choice, checked against tables worked out by hand for small positions: which
// cells capture how much, which of them are candidates, and which weigh the most.
#include "rules/computer_turn.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "rules/square_weights.h"
#include "support/board_picture.h"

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
  EXPECT_EQ(evaluation.MaxCaptures, 4);
  // Two short of the best, the other corner is no candidate, although it weighs as much.
  ASSERT_EQ(evaluation.candidate_list.size(), 2u);
  EXPECT_EQ(evaluation.candidate_list[0].column, 1);
  EXPECT_EQ(evaluation.candidate_list[0].row, 1);
  EXPECT_EQ(evaluation.candidate_list[0].weight, 10);
  EXPECT_EQ(evaluation.candidate_list[1].column, 10);
  EXPECT_EQ(evaluation.candidate_list[1].row, 7);
  EXPECT_EQ(evaluation.candidate_list[1].weight, 0);
  EXPECT_EQ(evaluation.BestWeight, 10);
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
  EXPECT_EQ(evaluation.MaxCaptures, 1);
  // In CellIndex order: column 5 before column 8.
  EXPECT_EQ(Cells(evaluation.candidate_list), (std::vector<CellKey>{{5, 7}, {8, 2}}));
  EXPECT_EQ(evaluation.candidate_list[0].weight, 3);
  EXPECT_EQ(evaluation.candidate_list[1].weight, -6);
  EXPECT_EQ(evaluation.BestWeight, 3);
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
  EXPECT_EQ(evaluation.MaxCaptures, 2);
  EXPECT_EQ(Cells(evaluation.candidate_list),
            (std::vector<CellKey>{{4, 5}, {10, 5}, {16, 5}, {20, 9}}));
  EXPECT_EQ(evaluation.BestWeight, 4);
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
  EXPECT_EQ(evaluation.MaxCaptures, 0);
  EXPECT_TRUE(evaluation.candidate_list.empty());
  EXPECT_TRUE(evaluation.best_list.empty());
}

}  // namespace
}  // namespace kelvara
