/*
 * Reads the board into one string of letters per column and paints such a string back as tiles,
 * one column per call.
 */
#include "board/snapshot.h"

namespace kelvara {

void TakeSnapshot(const Board& board, BoardSnapshot& snapshot) {
  // The letters are appended below, so without this a second snapshot would leave 28 letters in a
  // slot and redraw the old ones.
  ClearSnapshot(snapshot);
  for (int column = 1; column <= kColumns; ++column) {
    std::string& slot = snapshot.slots[column];
    for (int row = 1; row <= kRows; ++row) slot.push_back(LetterOf(ReadCell(board, column, row)));
  }
}

void RedrawColumn(Board& board, const BoardSnapshot& snapshot, int column) {
  if (column < 1 || column > kColumns) return;
  const std::string& slot = snapshot.slots[column];
  for (int row = 1; row <= kRows && row <= static_cast<int>(slot.size()); ++row) {
    // Anything but a letter of kCellLetters leaves the cell as it is.
    if (const std::optional<Tile> tile = TileOfLetter(slot[row - 1])) {
      PlaceTile(board, *tile, column, row);
    }
  }
}

void ClearSnapshot(BoardSnapshot& snapshot) {
  for (auto& slot : snapshot.slots) slot.clear();
}

}  // namespace kelvara
