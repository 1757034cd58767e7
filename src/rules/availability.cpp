#include "rules/availability.h"

#include "rules/capture_scan.h"

namespace kelvara {

namespace {

// One capturing direction is enough; the cell's other directions are not scanned.
bool RedCapturesFrom(const Board& board, int column, int row) {
  for (int direction = kEast; direction <= kNorthWest; ++direction) {
    if (ScanDirection(board, column, row, CellState::kRed, direction) >= 1) return true;
  }
  return false;
}

}  // namespace

int16_t MoveAvailabilityCheck(Game& game, int16_t mouse_flag) {
  int16_t result = 0;
  // The pointer lives in the frame buffer and would hide the probe pixels under it.
  if (mouse_flag) game.machine.mouse.MouseHide();
  for (int column = 1; column <= kColumns && result == 0; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      if (ReadCell(game.board, column, row) != CellState::kEmpty) continue;
      if (RedCapturesFrom(game.board, column, row)) result = 1;
    }
  }
  if (mouse_flag) game.machine.mouse.MouseShow();
  return result;
}

}  // namespace kelvara
