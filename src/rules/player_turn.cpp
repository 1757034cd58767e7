/*
 * Runs Red's turn as a loop that sends each input to a placement, a command or the keyboard
 * cursor, until a legal move or a command yields the next state. Mouse and keyboard share one
 * placement path: both give a screen point, which is mapped to a cell. A move is tried out on the
 * board itself, and one that flips nothing is taken off again. The cursor's position and the
 * colour under its box persist in the Game between passes of the loop.
 */
#include "rules/player_turn.h"

#include <optional>

#include "board/snapshot.h"
#include "commands/command_keys.h"
#include "game/turn_change.h"
#include "rules/cursor_and_flips.h"

namespace kelvara {

namespace {

constexpr int kSpaceCharacter = 32;
constexpr int kSpaceScan = 57;

struct Cell {
  int column = 0;
  int row = 0;
};

// Strict comparisons: a point on a grid line, or outside the grid, is in no cell.
std::optional<Cell> CellAt(const Board& board, int x, int y) {
  Cell cell;
  // Column i lies between lines i and i + 1, so the last pass reads ColumnX[kColumns + 1], the
  // closing line of the grid. Columns count from 1, which leaves 0 to mean no match.
  for (int i = 1; i <= kColumns; ++i) {
    if (board.ColumnX[i] < x && x < board.ColumnX[i + 1]) cell.column = i;
  }
  for (int j = 1; j <= kRows; ++j) {
    if (board.RowY[j] < y && y < board.RowY[j + 1]) cell.row = j;
  }
  if (cell.column == 0 || cell.row == 0) return std::nullopt;
  return cell;
}

// Pieces, blocked cells and an outline colour cannot take a piece.
bool Unplayable(int probe) {
  return probe == kRedColour || probe == kWhiteColour || probe == kOutlineColour ||
         probe == kBlockedColour;
}

void Refuse(Game& game) {
  game.BeepIfSound();
  game.MouseShowIfPresent();
}

struct Target {
  int x = 0;
  int y = 0;
};

// Hides the pointer once its position is known, so that it cannot cover the pixel Place reads
// next. Place shows it again whenever it returns false; after a legal move it stays hidden.
Target TargetPoint(Game& game) {
  if (game.MousePresent) {
    const Point point = game.machine.mouse.MouseGetPosition();
    game.machine.mouse.MouseHide();
    return {point.x, point.y};
  }
  const Board& board = game.board;
  // The offset moves the point off the grid lines, where CellAt would find no cell.
  return {board.ColumnX[game.key_cursor.column] + 5, board.RowY[game.key_cursor.row] + 5};
}

// Returns true when the move was legal and the turn is over.
bool Place(Game& game) {
  const Target target = TargetPoint(game);
  const std::optional<Cell> cell = CellAt(game.board, target.x, target.y);
  if (!cell) {
    Refuse(game);
    return false;
  }
  Board& board = game.board;
  const int probe =
      game.machine.screen.ReadPixel(board.ColumnX[cell->column] + 1, board.RowY[cell->row] + 1);
  if (Unplayable(probe)) {
    Refuse(game);
    return false;
  }
  // Taken before the first tile is drawn, so it holds the position without the new piece.
  TakeSnapshot(board, game.snapshot);
  PlaceTile(board, Tile::kRedPlacedPiece, cell->column, cell->row);
  game.machine.clock.WaitTicks(5);
  // The flips double as the legality test. A total of 0 means no run was closed, so nothing else
  // on the board has changed and replacing this one tile with an empty one undoes the attempt.
  const int16_t total = FlipCapturedRuns(game, cell->column, cell->row, CellState::kRed);
  game.Tone(400, 0.5);
  game.machine.clock.WaitTicks(10);
  PlaceTile(board, Tile::kRedPiece, cell->column, cell->row);
  if (total > 0) game.machine.host.OnPlacement(true, cell->column, cell->row, total);
  game.machine.clock.WaitTicks(3);
  if (total > 0) return true;
  game.BeepIfSound();
  PlaceTile(board, Tile::kEmptyTile, cell->column, cell->row);
  game.BeepIfSound();
  if (game.MousePresent) {
    game.machine.mouse.MouseShow();
  } else {
    // The tiles have overdrawn the box that stood on the chosen cell.
    game.key_cursor.Reset();
  }
  return false;
}

void DrawBoxIfNeeded(Game& game) {
  KeyCursor& cursor = game.key_cursor;
  // Drawing over a box already there would save kCursorColour as the colour under it, and the
  // later erase would then leave the outline on the board.
  if (game.MousePresent || cursor.box_drawn) return;
  cursor.colour_under_box =
      static_cast<int16_t>(ColourUnderCursorBox(game, cursor.column, cursor.row));
  DrawCursorBox(game, cursor.column, cursor.row, kCursorColour);
}

struct Arrow {
  int scan;
  int column_step;
  int row_step;
};
constexpr Arrow kArrows[] = {{77, +1, 0}, {75, -1, 0}, {80, 0, +1}, {72, 0, -1}};

void MoveCursor(Game& game, int scan) {
  KeyCursor& cursor = game.key_cursor;
  for (const Arrow& arrow : kArrows) {
    if (scan != arrow.scan) continue;
    const int column = cursor.column + arrow.column_step;
    const int row = cursor.row + arrow.row_step;
    // Pressing left in column 1 gives column 0 and returns before the erase, so the box stays
    // where it is.
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    // Erased while the cursor still holds the old cell. Clearing box_drawn afterwards makes the
    // next pass of the loop draw the box on the new one.
    DrawCursorBox(game, cursor.column, cursor.row, cursor.colour_under_box);
    cursor.column = static_cast<int16_t>(column);
    cursor.row = static_cast<int16_t>(row);
    cursor.box_drawn = false;
    return;
  }
}

bool IsPlacement(const Game& game, const KeyEvent& event) {
  // With a mouse only button presses place a piece; the space bar then goes on to RunCommand like
  // other keys.
  if (game.MousePresent) return event.left_presses > 0 || event.right_presses > 0;
  return event.character == kSpaceCharacter && event.scan == kSpaceScan;
}

}  // namespace

State PlayerTurn(Game& game) {
  for (;;) {
    // Keys typed while the game was busy are dropped; mouse presses are kept by the driver.
    game.machine.keyboard.FlushKeyboard();
    DrawBoxIfNeeded(game);
    game.key_cursor.box_drawn = true;
    const KeyEvent event = game.machine.keyboard.WaitKeyOrMouse(game.MousePresent);
    if (!IsPlacement(game, event)) {
      if (const std::optional<State> next = RunCommand(game, event)) return *next;
      // The arrow keys steer the cursor only without a mouse.
      if (!game.MousePresent && event.character == 0) MoveCursor(game, event.scan);
      continue;
    }
    if (!Place(game)) continue;
    if (TurnChange(game) == BoardFull::kYes) return State::kGameOver;
    // Reached only after a legal move that did not end the game; a refused placement leaves the
    // flag as it was.
    game.TakeBackAllowed = 1;
    return State::kComputerTurn;
  }
}

}  // namespace kelvara
