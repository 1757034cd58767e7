/*
 * Rates every cell by its place on the grid, the blocked cells touching it and the layout number.
 * ComputeSquareWeights keeps a running index, column by column, that must agree with CellIndex,
 * because IsCorner compares against it and the computer's evaluation looks the weights up by it.
 */
#include "rules/square_weights.h"

namespace kelvara {

namespace {

constexpr int16_t kEdgeValue = 5;
constexpr int16_t kSecondLinePenalty = -3;
constexpr int16_t kCornerBonus = 5;

bool IsEdge(int column, int row) {
  return column == 1 || column == kColumns || row == 1 || row == kRows;
}

int16_t BlockedAround(const Board& board, int column, int row) {
  int16_t blocked = 0;
  // Called for interior cells only, so the neighbours stay on the grid. The cell itself is counted
  // too when blocked.
  for (int c = column - 1; c <= column + 1; ++c) {
    for (int r = row - 1; r <= row + 1; ++r) {
      if (ReadCell(board, c, r) == CellState::kBlocked) ++blocked;
    }
  }
  return blocked;
}

bool IsCorner(int index) {
  return index == CellIndex(1, 1) || index == CellIndex(1, kRows) ||
         index == CellIndex(kColumns, 1) || index == CellIndex(kColumns, kRows);
}

int16_t WeightOf(const Board& board, int16_t board_number, int column, int row, int index) {
  // The adjustments add up: cell (1, 1) gets 5 + 5 = 10, cell (2, 1) gets 5 - 3 = 2, and cell (2,
  // 2) with one blocked neighbour gets 1 - 3 - 3 = -5.
  int weight = IsEdge(column, row) ? kEdgeValue : BlockedAround(board, column, row);
  if (column == 2 || column == kColumns - 1) weight += kSecondLinePenalty;
  if (row == 2 || row == kRows - 1) weight += kSecondLinePenalty;
  // Layout 1's central areas make the columns beside them worth holding and the next ones
  // out worth avoiding.
  if (board_number == 1) {
    if (column == 9 || column == 15) weight += kSecondLinePenalty;
    if (column == 10 || column == 14) weight += 5;
  }
  if (IsCorner(index)) weight += kCornerBonus;
  return static_cast<int16_t>(weight);
}

}  // namespace

void ComputeSquareWeights(const Board& board, int16_t board_number, SquareWeights& weights) {
  int index = 1;
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row, ++index) {
      weights[index] = WeightOf(board, board_number, column, row, index);
    }
  }
}

}  // namespace kelvara
