// The board turned into letters and back: 23 strings of 14 letters, one per column, row 1
// first. "W" White, "R" Red, "B" Empty, "L" Blocked, "N" anything else. It serves the
// take-back and the saved game.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "board/geometry.h"

namespace kelvara {

// A cell's letter and the tile that draws it back.
struct CellLetter {
  CellState state;
  char letter;
  Tile tile;
};
inline constexpr CellLetter kCellLetters[] = {
    {CellState::kWhite, 'W', Tile::kWhitePiece},
    {CellState::kRed, 'R', Tile::kRedPiece},
    {CellState::kEmpty, 'B', Tile::kEmptyTile},
    {CellState::kBlocked, 'L', Tile::kBlockedTile},
};
inline constexpr char kOtherLetter = 'N';

// The letter of a cell state; kOtherLetter for kOther.
[[nodiscard]] constexpr char LetterOf(CellState state) {
  for (const CellLetter& cell : kCellLetters) {
    if (cell.state == state) return cell.letter;
  }
  return kOtherLetter;
}
// The tile a letter draws, matched exactly, case included; nothing for any other character.
[[nodiscard]] constexpr std::optional<Tile> TileOfLetter(char letter) {
  for (const CellLetter& cell : kCellLetters) {
    if (cell.letter == letter) return cell.tile;
  }
  return std::nullopt;
}

// Slots 0..30; slots 1..23 are the columns, the others stay empty.
struct BoardSnapshot {
  std::array<std::string, 31> slots;
};

// Rebuilds every slot from the probe pixels. The caller hides the mouse pointer first.
void TakeSnapshot(const Board& board, BoardSnapshot& snapshot);
// Puts back the tiles of slot c on column c; "N", other characters or missing ones draw nothing.
void RedrawColumn(Board& board, const BoardSnapshot& snapshot, int column);
void ClearSnapshot(BoardSnapshot& snapshot);

}  // namespace kelvara
