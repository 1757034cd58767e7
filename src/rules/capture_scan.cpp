/*
 * Walks outward from an origin cell and counts the opposing pieces met before one of the mover's
 * own. CaptureScan adds up the eight lines that ScanDirection follows one at a time. The origin
 * cell itself is never read, so a line gives the same count before and after the new piece is
 * drawn there.
 */
#include "rules/capture_scan.h"

namespace kelvara {

namespace {

CellState OpponentOf(Mover mover) {
  return mover == CellState::kRed ? CellState::kWhite : CellState::kRed;
}

bool OnGrid(int column, int row) {
  return column >= 1 && column <= kColumns && row >= 1 && row <= kRows;
}

}  // namespace

int16_t ScanDirection(const Board& board, int column, int row, Mover mover, int direction) {
  if (direction < kEast || direction > kNorthWest) return 0;
  const DirectionStep step = kDirectionSteps[direction - 1];
  const CellState opponent = OpponentOf(mover);
  int16_t count = 0;
  for (int c = column + step.column_step, r = row + step.row_step; OnGrid(c, r);
       c += step.column_step, r += step.row_step) {
    const CellState state = ReadCell(board, c, r);
    if (state == opponent) {
      ++count;
    } else {
      // Two opponents and then the mover's piece give 2; two opponents and then an empty or
      // blocked cell give 0.
      return state == mover ? count : 0;
    }
  }
  // Past the edge the run is open.
  return 0;
}

CaptureCounts CaptureScan(const Board& board, int column, int row, Mover mover) {
  CaptureCounts result;
  for (int direction = kEast; direction <= kNorthWest; ++direction) {
    const int16_t count = ScanDirection(board, column, row, mover, direction);
    result.counts[direction - 1] = count;
    result.total = static_cast<int16_t>(result.total + count);
  }
  return result;
}

}  // namespace kelvara
