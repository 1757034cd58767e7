/*
 * Plays the computer's turn as White, from choosing a cell to naming the next state. The
 * evaluation narrows the cells to those with nearly the most captures, then to the highest weight
 * among them, and a random draw settles ties. It draws nothing, so the board stays unchanged until
 * the choice is made. The chosen cell then goes through the cursor path, the placement with its
 * flips, and the hand-over.
 */
#include "rules/computer_turn.h"

#include "game/turn_change.h"
#include "rules/availability.h"
#include "rules/capture_scan.h"
#include "rules/cursor_and_flips.h"

namespace kelvara {

namespace {

struct Cell {
  int column = 0;
  int row = 0;
};

// One step of the cursor path: the pointer, or the cursor outline for two ticks.
void PathStep(Game& game, int column, int row, bool outline) {
  const Board& board = game.board;
  if (game.MousePresent) {
    game.machine.mouse.MouseSetPosition(board.ColumnX[column] + 6, board.RowY[row] + 5);
  }
  const bool box = !game.MousePresent && outline;
  // Read before the outline is drawn, since the erase redraws the same box in this colour; a later
  // read would return the outline's own colour.
  const int kept = box ? ColourUnderCursorBox(game, column, row) : 0;
  if (box) DrawCursorBox(game, column, row, kCursorColour);
  game.Tone(100, 0.2);
  game.machine.clock.WaitTicks(2);
  if (box) DrawCursorBox(game, column, row, kept);
}

// Along the top row (from column 1, or from column 14 for the right half of the board), then
// down the chosen column. The top row's step on the chosen column has no outline: the column
// phase draws it there.
void RunCursorPath(Game& game, Cell cell) {
  const Board& board = game.board;
  if (game.MousePresent) {
    game.machine.mouse.MouseSetPosition(board.ColumnX[1] + 6, board.RowY[1] + 5);
    game.machine.mouse.MouseShow();
  }
  // Column 12 takes twelve steps from column 1, and column 16 takes three from column 14. For
  // column 13 the loop runs no step and the path goes straight down.
  const int first = cell.column <= 12 ? 1 : 14;
  for (int column = first; column <= cell.column; ++column) {
    PathStep(game, column, 1, column != cell.column);
  }
  for (int row = 1; row <= cell.row; ++row) PathStep(game, cell.column, row, true);
  game.machine.clock.WaitTicks(8);
  game.MouseHideIfPresent();
}

void PlaceAndFlip(Game& game, Cell cell) {
  Board& board = game.board;
  game.ComputerPassed = 0;
  PlaceTile(board, Tile::kWhitePlacedPiece, cell.column, cell.row);
  game.Tone(400, 0.3);
  game.machine.clock.WaitSeconds(1);
  // Puts the keyboard cursor back on cell (1, 1) with no box drawn, so the player's turn reads the
  // colour under it afresh.
  game.key_cursor.Reset();
  const int16_t flips = FlipCapturedRuns(game, cell.column, cell.row, CellState::kWhite);
  game.Tone(400, 0.5);
  game.machine.clock.WaitTicks(10);
  PlaceTile(board, Tile::kWhitePiece, cell.column, cell.row);
  game.machine.host.OnPlacement(false, cell.column, cell.row, flips);
  game.machine.clock.WaitTicks(3);
}

// Red's moves are tested before the turn change because PlayerPass makes its own; changing here
// first would do it twice. A board with no Empty cell also leaves through kPlayerPass.
State HandOver(Game& game) {
  game.PlayerCanMove = MoveAvailabilityCheck(game, game.MousePresent);
  if (!game.PlayerCanMove) return State::kPlayerPass;
  if (TurnChange(game) == BoardFull::kYes) return State::kGameOver;
  game.HandPointerToPlayer(game.board.ColumnX[1] + 6, game.board.RowY[1] + 5);
  return State::kPlayerTurn;
}

}  // namespace

ComputerEvaluation EvaluateComputerMoves(const Board& board, const SquareWeights& weights) {
  ComputerEvaluation evaluation;
  evaluation.capture_table.reserve(kCells);
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      // Cells that are not Empty are entered with 0, which keeps one entry per cell in scan order.
      int16_t count = 0;
      if (ReadCell(board, column, row) == CellState::kEmpty) {
        count = CaptureScan(board, column, row, CellState::kWhite).total;
      }
      evaluation.capture_table.push_back(
          {static_cast<int16_t>(column), static_cast<int16_t>(row), count});
    }
  }
  for (const CaptureEntry& entry : evaluation.capture_table) {
    if (entry.count > evaluation.max_captures) evaluation.max_captures = entry.count;
  }
  // A cell one capture short of the best competes on equal terms: position may be worth more.
  const int16_t best = evaluation.max_captures;
  for (const CaptureEntry& entry : evaluation.capture_table) {
    // With a best of 5, cells capturing 5 or 4 qualify. With a best of 1, best - 1 is 0, and the
    // first test keeps out cells that capture nothing.
    if (entry.count > 0 && (entry.count == best || entry.count == best - 1)) {
      evaluation.candidate_list.push_back(
          {entry.column, entry.row, weights[CellIndex(entry.column, entry.row)]});
    }
  }
  evaluation.best_weight = kNoWeight;
  for (const CandidateEntry& candidate : evaluation.candidate_list) {
    if (candidate.weight >= evaluation.best_weight) evaluation.best_weight = candidate.weight;
  }
  // Weights 3, 8 and 8 give a best weight of 8 and two entries here.
  for (const CandidateEntry& candidate : evaluation.candidate_list) {
    if (candidate.weight == evaluation.best_weight) evaluation.best_list.push_back(candidate);
  }
  return evaluation;
}

State ComputerTurn(Game& game) {
  game.machine.clock.WaitSeconds(1);
  const ComputerEvaluation evaluation = EvaluateComputerMoves(game.board, game.square_weights);
  // Must come before the draw: without captures best_list is empty and there is nothing to index.
  if (evaluation.max_captures == 0) {
    game.key_cursor.Reset();
    return State::kComputerPass;
  }
  const auto count = static_cast<int16_t>(evaluation.best_list.size());
  const int pick = game.machine.random.RandomDraw(count, 1);
  const CandidateEntry& chosen = evaluation.best_list[pick - 1];
  const Cell cell{chosen.column, chosen.row};
  RunCursorPath(game, cell);
  PlaceAndFlip(game, cell);
  return HandOver(game);
}

}  // namespace kelvara
