// Where every cell of the 23 x 14 board lies on the screen, the seven tile images, and how a
// cell's state is read back: the attribute of its probe pixel, one pixel inside the cell's
// top-left corner. There is no board array anywhere; drawing a tile is the only way to change
// a cell.
#pragma once

#include <array>
#include <cstdint>

#include "device/screen.h"

namespace kelvara {

inline constexpr int kColumns = 23;
inline constexpr int kRows = 14;
inline constexpr int kCells = kColumns * kRows;  // 322

// Probe attributes.
inline constexpr int kEmptyColour = 9;
inline constexpr int kRedColour = 4;
inline constexpr int kWhiteColour = 15;
inline constexpr int kBlockedColour = 0;
inline constexpr int kOutlineColour = 3;

enum class CellState { kEmpty, kRed, kWhite, kBlocked, kOther };

[[nodiscard]] constexpr CellState CellStateOf(int probe_attribute) {
  switch (probe_attribute) {
    case kEmptyColour:
      return CellState::kEmpty;
    case kRedColour:
      return CellState::kRed;
    case kWhiteColour:
      return CellState::kWhite;
    case kBlockedColour:
      return CellState::kBlocked;
    default:
      return CellState::kOther;
  }
}

enum class Tile {
  kEmptyTile,
  kBlockedTile,
  kRedPiece,
  kWhitePiece,
  kRedPlacedPiece,
  kWhitePlacedPiece,
  kFlashTile,
};
inline constexpr int kTileCount = 7;

// CellIndex = (column - 1) * 14 + row, 1..322, column-major.
[[nodiscard]] constexpr int CellIndex(int column, int row) { return (column - 1) * kRows + row; }

inline constexpr int kTableEntries = 51;  // entries 0..50 of ColumnX and RowY

// The board's pixels, its coordinate tables and its tiles. ColumnX[1..24] and RowY[1..16]
// are filled by the board construction; every other entry of 0..50 stays 0.
struct Board {
  explicit Board(Screen& screen) : screen(screen) {}

  Screen& screen;
  std::array<int16_t, kTableEntries> ColumnX{};
  std::array<int16_t, kTableEntries> RowY{};
  std::array<Image, kTileCount> tiles{};

  [[nodiscard]] const Image& TileImage(Tile tile) const { return tiles[static_cast<int>(tile)]; }
};

// A coordinate table's entry; an index outside 0..50 reads 0 like the unfilled entries, so
// no index can read past the table.
[[nodiscard]] inline int TableEntry(const std::array<int16_t, kTableEntries>& table, int index) {
  return static_cast<unsigned>(index) < static_cast<unsigned>(kTableEntries) ? table[index] : 0;
}

// ReadPixel at (ColumnX[column] + 1, RowY[row] + 1) mapped to a CellState. Indexes outside
// the filled entries read table value 0, as the capture scan's off-grid steps expect; so do
// indexes outside the tables. Inline: the capture scan calls it at every step.
[[nodiscard]] inline CellState ReadCell(const Board& board, int column, int row) {
  return CellStateOf(board.screen.ReadPixel(TableEntry(board.ColumnX, column) + 1,
                                            TableEntry(board.RowY, row) + 1));
}
// PutImage of the tile at (X, Y) of the cell, or (X + 1, Y + 1) for BlockedTile.
void PlaceTile(Board& board, Tile tile, int column, int row);
// EmptyTile on every cell, columns outermost (the board construction, the new-game path and
// a load).
void DrawEmptyCells(Board& board);
// The two outer lines at x = 29 and x = 605, y = 25..179, in attribute 3.
void DrawOuterLines(Board& board);

// The board construction: builds the tiles on the freshly cleared screen, fills the
// coordinate tables and draws the empty grid. Afterwards every cell reads Empty.
void ConstructBoard(Board& board);

}  // namespace kelvara
