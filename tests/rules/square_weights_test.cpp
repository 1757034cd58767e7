/*
 * Checks the weights ComputeSquareWeights gives the cells of a 23 by 14 board, both at chosen
 * cells and as a range over random boards. A test draws a board through its fixture, or leaves it
 * as built, WeightsOf computes the weights for a board number, and ExpectWeights compares them
 * with a table. The expected values are sums: a term for the column, a term for the row and, away
 * from the edges, the number of blocked cells around.
 */
#include "rules/square_weights.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/layouts.h"
#include "support/board_picture.h"

namespace kelvara {
namespace {

using test::BoardFixture;

struct WeightCase {
  int column, row;
  int16_t weight;
};

SquareWeights WeightsOf(const Board& board, int16_t board_number) {
  SquareWeights weights;
  // No expected weight is 99, so a cell the computation leaves unwritten shows up as a mismatch,
  // and index 0 can be seen to stay untouched.
  weights.fill(99);
  ComputeSquareWeights(board, board_number, weights);
  return weights;
}

void ExpectWeights(const SquareWeights& weights, std::initializer_list<WeightCase> cases,
                   const char* what) {
  for (const WeightCase& c : cases) {
    // EXPECT, not ASSERT, so one run reports every wrong cell of the table.
    EXPECT_EQ(weights[CellIndex(c.column, c.row)], c.weight)
        << what << " cell " << c.column << "," << c.row;
  }
}

TEST(ComputeSquareWeights, ValuesEdgesCornersAndTheSecondLines) {
  BoardFixture fixture;
  // An edge line adds 5 and the line next to it takes off 3, for column and row alike: corner 5 +
  // 5 = 10, cell 2,1 is -3 + 5 = 2, cell 2,2 is -3 - 3 = -6.
  ExpectWeights(WeightsOf(fixture.board(), 2),
                {{1, 1, 10},
                 {23, 1, 10},
                 {1, 14, 10},
                 {23, 14, 10},
                 {2, 1, 2},
                 {1, 2, 2},
                 {22, 1, 2},
                 {23, 13, 2},
                 {2, 2, -6},
                 {22, 13, -6},
                 {2, 7, -3},
                 {7, 13, -3},
                 {12, 7, 0},
                 {10, 1, 5},
                 {14, 14, 5},
                 {9, 5, 0},
                 {15, 5, 0}},
                "layout 2");
  // Board number 1 also treats columns 10 and 14 like edges, and 9 and 15 like second lines: cell
  // 10,13 is 5 - 3 = 2.
  ExpectWeights(WeightsOf(fixture.board(), 1),
                {{1, 1, 10},
                 {10, 1, 10},
                 {14, 14, 10},
                 {9, 1, 2},
                 {15, 14, 2},
                 {15, 7, -3},
                 {10, 7, 5},
                 {9, 2, -6},
                 {10, 13, 2},
                 {2, 2, -6},
                 {12, 7, 0}},
                "board number 1");
}

// The blocked cells of layout 1's own areas raise the cells beside them.
TEST(ComputeSquareWeights, WeighsLayout1sBoard) {
  BoardFixture fixture;
  int16_t side_pair_count = 0;
  DrawLayout(fixture.board(), fixture.machine.random, 1, side_pair_count);
  // Column terms and blocked cells add up here: 10,3 is 5 + 3 = 8, and 12,2 is 9 - 3 = 6. Cell
  // 12,1 stays at 5 because edge rows take no count.
  ExpectWeights(WeightsOf(fixture.board(), 1),
                {{10, 3, 8},
                 {14, 3, 8},
                 {9, 3, -3},
                 {15, 3, -3},
                 {12, 6, 3},
                 {12, 7, 0},
                 {10, 6, 6},
                 {10, 2, 5},
                 {12, 3, 9},
                 {12, 2, 6},
                 {11, 6, 2},
                 {12, 9, 3},
                 {10, 10, 7},
                 {14, 13, 5},
                 {12, 1, 5},
                 {12, 14, 5},
                 {10, 1, 10}},
                "layout 1");
}

TEST(ComputeSquareWeights, CountsTheBlockedCellsAroundInteriorCellsOnly) {
  BoardFixture fixture;
  fixture.Draw(R"(
    .......................
    .......................
    ....#..................
    .......................
    .....###.......###.....
    #....#.#.......###.....
    ##...###.......###.....
    #......................
    .......................
    ........###............
    ........###............
    ........###............
    .......................
    .......................)");
  // The count covers the three by three block including the cell itself, so 17,6 gives 9 and the
  // open cell 7,6 inside its ring gives 8. Cell 9,13 has two blocked cells above it: 2 - 3 = -1.
  ExpectWeights(WeightsOf(fixture.board(), 3),
                {{7, 6, 8},
                 {17, 6, 9},
                 {16, 6, 6},
                 {6, 6, 5},
                 {1, 7, 5},
                 {1, 6, 5},
                 {2, 7, 1},
                 {4, 4, 1},
                 {5, 2, -2},
                 {6, 4, 3},
                 {3, 3, 0},
                 {10, 11, 9},
                 {9, 11, 6},
                 {10, 13, 0},
                 {9, 13, -1},
                 {8, 13, -2},
                 {8, 9, 1}},
                "picture");
  // Nine blocked cells in column 10 on board number 1: the highest weight there is.
  EXPECT_EQ(WeightsOf(fixture.board(), 1)[CellIndex(10, 11)], 14);
}

TEST(ComputeSquareWeights, StaysBetweenMinus6And14AndLeavesIndex0) {
  // The fixed seed gives the same pictures on every run, so a failure can be repeated.
  std::mt19937 generator(11);
  for (int board = 0; board < 10; ++board) {
    std::string picture;
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        // The share of blocked cells climbs from 0 to 90 per cent in steps of 15, then boards 7 to
        // 9 start again at 0 with fresh draws.
        picture += static_cast<int>(generator() % 100) < 15 * (board % 7) ? '#' : '.';
      }
      picture += '\n';
    }
    BoardFixture fixture;
    fixture.Draw(picture);
    for (int16_t board_number = 1; board_number <= kLayoutCount; ++board_number) {
      const SquareWeights weights = WeightsOf(fixture.board(), board_number);
      EXPECT_EQ(weights[0], 99);
      for (int index = 1; index <= kCells; ++index) {
        ASSERT_GE(weights[index], -6) << "index " << index;
        ASSERT_LE(weights[index], 14) << "index " << index;
      }
    }
  }
}

}  // namespace
}  // namespace kelvara
