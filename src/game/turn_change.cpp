#include "game/turn_change.h"

#include "game/message_lines.h"

namespace kelvara {

namespace {

// The banner sits over the middle of the board, cells (11..14, 7..8), on a light cyan panel.
void ShowBanner(Game& game, std::string_view top) {
  const Board& board = game.board;
  Screen& screen = game.machine.screen;
  const Image under =
      screen.CaptureImage(board.ColumnX[11], board.RowY[7], board.ColumnX[15], board.RowY[9]);
  screen.FillBox(board.ColumnX[11] + 5, board.RowY[7] + 2, board.ColumnX[14] - 2, board.RowY[9],
                 11);
  game.PrintAt(kBannerRow, kBannerColumn, top);
  game.PrintAt(kBannerRow + 1, kBannerColumn, kBannerTurn);
  game.machine.clock.WaitSeconds(2);
  screen.PutImage(board.ColumnX[11], board.RowY[7], under);
}

}  // namespace

PieceCount CountPieces(const Board& board) {
  PieceCount count;
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      switch (ReadCell(board, column, row)) {
        case CellState::kRed:
          ++count.red;
          break;
        case CellState::kWhite:
          ++count.white;
          break;
        case CellState::kEmpty:
          count.empty_exists = true;
          break;
        default:
          break;
      }
    }
  }
  return count;
}

BoardFull TurnChange(Game& game) {
  const PieceCount count = CountPieces(game.board);
  WriteScoreLine(game, count.red, count.white);
  if (!count.empty_exists) return BoardFull::kYes;
  // The count stands still after a computer's pass and when the player cannot move, which
  // keeps the banner in step with whose turn really comes next.
  if (!game.ComputerPassed && game.PlayerCanMove) ++game.TurnBannerCount;
  game.machine.clock.WaitTicks(5);
  game.Tone(200, 0.5);
  if (game.TurnBannerCount == 1) {
    ShowBanner(game, kBannerYours);
  } else {
    game.TurnBannerCount = 0;
    ShowBanner(game, kBannerMine);
  }
  return BoardFull::kNo;
}

}  // namespace kelvara
