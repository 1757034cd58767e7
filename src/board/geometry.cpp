#include "board/geometry.h"

namespace kelvara {

namespace {

constexpr int kFirstX = 30;
constexpr int kFirstY = 25;
constexpr int kCellWidth = 25;
constexpr int kCellHeight = 11;
// The grid's cells run while x <= 600 and y <= 170; the tables run further, to the far
// edges of the last column and row and beyond (x <= 620, y <= 200).
constexpr int kLastCellX = 600;
constexpr int kLastCellY = 170;
constexpr int kLastTableX = 620;
constexpr int kLastTableY = 200;
constexpr int kLeftLineX = 29;
constexpr int kRightLineX = 605;
constexpr int kLinesTopY = 25;
constexpr int kLinesBottomY = 179;

Image& TileSlot(Board& board, Tile tile) { return board.tiles[static_cast<int>(tile)]; }

void DrawCells(Screen& screen, const Image& empty_tile) {
  for (int x = kFirstX; x <= kLastCellX; x += kCellWidth) {
    for (int y = kFirstY; y <= kLastCellY; y += kCellHeight) screen.PutImage(x, y, empty_tile);
  }
}

void FillTables(Board& board) {
  int i = 1;
  for (int x = kFirstX; x <= kLastTableX; x += kCellWidth) board.ColumnX[i++] = x;
  i = 1;
  for (int y = kFirstY; y <= kLastTableY; y += kCellHeight) board.RowY[i++] = y;
}

// The empty cell is drawn and filled in the top-left corner of the cleared screen; the
// blocked cell is a patch of that screen where nothing has been drawn yet.
void BuildEmptyAndBlockedTiles(Board& board) {
  Screen& screen = board.screen;
  screen.DrawBox(30, 25, 54, 36, kOutlineColour);
  screen.FloodFill(31, 26, kEmptyColour, kOutlineColour);
  TileSlot(board, Tile::kEmptyTile) = screen.CaptureImage(30, 25, 54, 36);
  TileSlot(board, Tile::kBlockedTile) = screen.CaptureImage(6, 1, 28, 10);
}

void BuildPieceTiles(Board& board) {
  Screen& screen = board.screen;
  screen.FloodFill(31, 26, kRedColour, kOutlineColour);
  screen.FloodFill(56, 26, kWhiteColour, kOutlineColour);
  TileSlot(board, Tile::kRedPiece) = screen.CaptureImage(30, 25, 54, 35);
  TileSlot(board, Tile::kWhitePiece) = screen.CaptureImage(55, 25, 79, 35);

  constexpr int kMarkColour = 7;
  screen.DrawBox(37, 29, 48, 32, kMarkColour);
  screen.DrawBox(62, 29, 73, 32, kMarkColour);
  screen.FloodFill(38, 30, 12, kMarkColour);
  screen.FloodFill(63, 30, 14, kMarkColour);
  TileSlot(board, Tile::kRedPlacedPiece) = screen.CaptureImage(30, 25, 54, 35);
  TileSlot(board, Tile::kWhitePlacedPiece) = screen.CaptureImage(55, 25, 79, 35);
}

// A piece seen edge-on: three red strokes, then three white ones, each shorter by a pixel
// at both ends as it moves away from the middle.
void BuildFlashTile(Board& board) {
  Screen& screen = board.screen;
  screen.DrawLine(94, 26, 94, 35, kRedColour);
  screen.DrawLine(95, 27, 95, 34, kRedColour);
  screen.DrawLine(96, 28, 96, 33, kRedColour);
  screen.DrawLine(93, 26, 93, 35, kWhiteColour);
  screen.DrawLine(92, 27, 92, 34, kWhiteColour);
  screen.DrawLine(91, 28, 91, 33, kWhiteColour);
  TileSlot(board, Tile::kFlashTile) = screen.CaptureImage(80, 25, 104, 35);
}

}  // namespace

void PlaceTile(Board& board, Tile tile, int column, int row) {
  const int inset = tile == Tile::kBlockedTile ? 1 : 0;
  board.screen.PutImage(TableEntry(board.ColumnX, column) + inset,
                        TableEntry(board.RowY, row) + inset, board.TileImage(tile));
}

void DrawEmptyCells(Board& board) { DrawCells(board.screen, board.TileImage(Tile::kEmptyTile)); }

void DrawOuterLines(Board& board) {
  board.screen.DrawLine(kLeftLineX, kLinesTopY, kLeftLineX, kLinesBottomY, kOutlineColour);
  board.screen.DrawLine(kRightLineX, kLinesTopY, kRightLineX, kLinesBottomY, kOutlineColour);
}

void ConstructBoard(Board& board) {
  BuildEmptyAndBlockedTiles(board);
  board.ColumnX.fill(0);
  board.RowY.fill(0);
  DrawEmptyCells(board);
  FillTables(board);
  DrawOuterLines(board);
  BuildPieceTiles(board);
  BuildFlashTile(board);
  for (int column = 1; column <= 3; ++column) PlaceTile(board, Tile::kEmptyTile, column, 1);
}

}  // namespace kelvara
