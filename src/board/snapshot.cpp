/*
 * Reads the board cell by cell into one letter string per column, and draws such strings back as
 * tiles. The two switches mirror each other, so a new letter needs a case in both; 'N' has none on
 * the way back. Row r sits at index r - 1 of its column's string.
 */
#include "board/snapshot.h"

namespace kelvara {

namespace {

char LetterOf(CellState state) {
  switch (state) {
    case CellState::kWhite:
      return 'W';
    case CellState::kRed:
      return 'R';
    case CellState::kEmpty:
      return 'B';
    case CellState::kBlocked:
      return 'L';
    case CellState::kOther:
      break;
  }
  return 'N';
}

// Letters are matched exactly, case included; anything else leaves the cell as it is.
void RedrawCell(Board& board, char letter, int column, int row) {
  switch (letter) {
    case 'W':
      PlaceTile(board, Tile::kWhitePiece, column, row);
      break;
    case 'R':
      PlaceTile(board, Tile::kRedPiece, column, row);
      break;
    case 'B':
      PlaceTile(board, Tile::kEmptyTile, column, row);
      break;
    case 'L':
      PlaceTile(board, Tile::kBlockedTile, column, row);
      break;
    default:
      break;
  }
}

}  // namespace

void TakeSnapshot(const Board& board, BoardSnapshot& snapshot) {
  // Letters are appended below, so without this a second snapshot would leave the old ones in
  // front.
  ClearSnapshot(snapshot);
  for (int column = 1; column <= kColumns; ++column) {
    std::string& slot = snapshot.slots[column];
    for (int row = 1; row <= kRows; ++row) slot.push_back(LetterOf(ReadCell(board, column, row)));
  }
}

void RedrawColumn(Board& board, const BoardSnapshot& snapshot, int column) {
  if (column < 1 || column > kColumns) return;
  const std::string& slot = snapshot.slots[column];
  // A slot of 5 letters redraws rows 1 to 5 and ends the loop there.
  for (int row = 1; row <= kRows && row <= static_cast<int>(slot.size()); ++row) {
    RedrawCell(board, slot[row - 1], column, row);
  }
}

void ClearSnapshot(BoardSnapshot& snapshot) {
  for (auto& slot : snapshot.slots) slot.clear();
}

}  // namespace kelvara
