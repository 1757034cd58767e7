/*
 * Draws and erases the outline that marks the cursor's cell, and turns captured runs over one tile
 * at a time. FlipCapturedRuns takes the length of each run from ScanDirection and repaints that
 * many cells.
 */
#include "rules/cursor_and_flips.h"

#include "board/geometry.h"

namespace kelvara {

void DrawCursorBox(Game& game, int column, int row, int colour) {
  const Board& board = game.board;
  // The far corner comes from the next grid lines, so the last column and row need an entry beyond
  // them.
  game.machine.screen.DrawBox(board.ColumnX[column] + 2, board.RowY[row] + 2,
                              board.ColumnX[column + 1] - 3, board.RowY[row + 1] - 2, colour);
}

int ColourUnderCursorBox(const Game& game, int column, int row) {
  return game.machine.screen.ReadPixel(game.board.ColumnX[column] + 2, game.board.RowY[row] + 2);
}

int16_t FlipCapturedRuns(Game& game, int column, int row, Mover mover) {
  const Tile piece = mover == CellState::kRed ? Tile::kRedPiece : Tile::kWhitePiece;
  int16_t total = 0;
  for (int direction = kEast; direction <= kNorthWest; ++direction) {
    const int16_t run = ScanDirection(game.board, column, row, mover, direction);
    total = static_cast<int16_t>(total + run);
    const DirectionStep step = kDirectionSteps[direction - 1];
    for (int k = 1; k <= run; ++k) {
      // From (5, 4) going south-east with a run of 2, this flips (6, 5) and (7, 6).
      const int c = column + k * step.column_step;
      const int r = row + k * step.row_step;
      game.FlipTone();
      PlaceTile(game.board, Tile::kFlashTile, c, r);
      game.machine.clock.WaitTicks(5);
      PlaceTile(game.board, piece, c, r);
      game.SettleTone();
      game.machine.clock.WaitTicks(2);
    }
  }
  return total;
}

}  // namespace kelvara
