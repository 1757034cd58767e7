/*
 * Checks the coordinate tables, tile images, cell drawing and cell reading against pixel rules
 * worked out here instead of taken from the board code. GridPixel gives the expected colour of an
 * empty board's pixels, and TileTable the expected image and readback of each tile.
 * FirstDifference and ScreenDifference turn a mismatch into a short text and a match into an empty
 * string, so a failed comparison names the pixel. Tests that need a board build their own
 * BoardFixture, which starts with the grid already drawn.
 */
#include "board/geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/board_picture.h"

namespace kelvara {
namespace {

using test::BoardFixture;

// The empty board as the player sees it, worked out from the cell geometry alone: cells of
// 25 x 12 pixels from (30, 25), one-pixel cyan outlines that meet in one-pixel horizontal and
// two-pixel vertical lines, light blue insides, the outer lines at x = 29 and x = 605, and
// the background everywhere else.
int GridPixel(int x, int y) {
  if (y < 25 || y > 179 || x < 29 || x > 605) return 0;
  // The left outer line is tested before the modulo: x = 29 would give u = -1, which matches
  // neither cell edge below.
  if (x == 29 || x == 605) return 3;
  const int u = (x - 30) % 25;
  if (u == 0 || u == 24) return 3;
  // Cells are 12 high but only 11 apart, so y = 36 is both the bottom edge of row 1 and the top
  // edge of row 2.
  if ((y - 25) % 11 == 0) return 3;
  return 9;
}

using PixelRule = std::function<int(int u, int v)>;

// Fills the pixels row by row, so (u, v) sits at index v * width + u; FirstDifference and the
// PlaceTile test count on that order.
Image ImageOf(int width, int height, const PixelRule& rule) {
  Image image;
  image.width = static_cast<int16_t>(width);
  image.height = static_cast<int16_t>(height);
  for (int v = 0; v < height; ++v) {
    for (int u = 0; u < width; ++u) image.pixels.push_back(static_cast<uint8_t>(rule(u, v)));
  }
  return image;
}

int EmptyPixel(int u, int v) { return u == 0 || u == 24 || v == 0 || v == 11 ? 3 : 9; }

// Has no bottom edge because piece images are 11 high: line v = 11 of the cell is the top edge of
// the cell below.
int PiecePixel(int u, int v, int colour) { return v == 0 || u == 0 || u == 24 ? 3 : colour; }

// The mark is 10 x 2 pixels inside a 12 x 4 block of colour 7, which leaves a one-pixel border;
// the smaller rectangle has to be tested first, or the block would swallow it.
int PlacedPixel(int u, int v, int colour, int mark) {
  if (u >= 8 && u <= 17 && v >= 5 && v <= 6) return mark;
  if (u >= 7 && u <= 18 && v >= 4 && v <= 7) return 7;
  return PiecePixel(u, v, colour);
}

// Six pixel columns in the middle of an empty cell, the left three in 15 and the right three in 4,
// with heights 6, 8, 10, 10, 8 and 6.
int FlashPixel(int u, int v) {
  auto stroke = [v](int first, int last) { return v >= first && v <= last; };
  if ((u == 11 && stroke(3, 8)) || (u == 12 && stroke(2, 9)) || (u == 13 && stroke(1, 10))) {
    return 15;
  }
  if ((u == 14 && stroke(1, 10)) || (u == 15 && stroke(2, 9)) || (u == 16 && stroke(3, 8))) {
    return 4;
  }
  return EmptyPixel(u, v);
}

// Each tile as the tile table describes it, with where it goes and what its cell then reads.
struct TileCase {
  const char* name;
  Tile tile;
  Image image;
  // Pixels skipped at the cell's left and top before the image starts: 1 for BlockedTile, whose 23
  // x 10 image leaves the outline, and 0 for the others.
  int inset;
  // The state comes from the pixel at offset (1, 1) of the cell, which is why FlashTile still
  // reads as empty and a placed piece reads as its own colour.
  CellState reads;
};

std::vector<TileCase> TileTable() {
  return {
      {"EmptyTile", Tile::kEmptyTile, ImageOf(25, 12, EmptyPixel), 0, CellState::kEmpty},
      {"BlockedTile", Tile::kBlockedTile, ImageOf(23, 10, [](int, int) { return 0; }), 1,
       CellState::kBlocked},
      {"RedPiece", Tile::kRedPiece,
       ImageOf(25, 11, [](int u, int v) { return PiecePixel(u, v, 4); }), 0, CellState::kRed},
      {"WhitePiece", Tile::kWhitePiece,
       ImageOf(25, 11, [](int u, int v) { return PiecePixel(u, v, 15); }), 0, CellState::kWhite},
      {"RedPlacedPiece", Tile::kRedPlacedPiece,
       ImageOf(25, 11, [](int u, int v) { return PlacedPixel(u, v, 4, 12); }), 0, CellState::kRed},
      {"WhitePlacedPiece", Tile::kWhitePlacedPiece,
       ImageOf(25, 11, [](int u, int v) { return PlacedPixel(u, v, 15, 14); }), 0,
       CellState::kWhite},
      {"FlashTile", Tile::kFlashTile, ImageOf(25, 11, FlashPixel), 0, CellState::kEmpty},
  };
}

std::string FirstDifference(const Image& actual, const Image& expected) {
  // Sizes are compared first because the pixel index is turned into coordinates with the expected
  // width, which would mislead for an image of another width.
  if (actual.width != expected.width || actual.height != expected.height) {
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
           ", expected " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
  }
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    if (i >= actual.pixels.size() || actual.pixels[i] != expected.pixels[i]) {
      const int u = static_cast<int>(i) % expected.width;
      const int v = static_cast<int>(i) / expected.width;
      return "pixel (" + std::to_string(u) + ", " + std::to_string(v) + ")";
    }
  }
  return "";
}

// The first pixel of the whole screen that differs from the rule, or "".
std::string ScreenDifference(const Screen& screen, const std::function<int(int, int)>& rule) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int expected = rule(x, y);
      if (screen.ReadPixel(x, y) != expected) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               std::to_string(screen.ReadPixel(x, y)) + ", expected " + std::to_string(expected);
      }
    }
  }
  return "";
}

TEST(CoordinateTables, HoldTheCellEdgesAndZeroElsewhere) {
  BoardFixture fixture;
  const Board& board = fixture.board();
  for (int i = 0; i <= 50; ++i) {
    EXPECT_EQ(board.ColumnX[i], i >= 1 && i <= 24 ? 30 + 25 * (i - 1) : 0) << "ColumnX " << i;
    EXPECT_EQ(board.RowY[i], i >= 1 && i <= 16 ? 25 + 11 * (i - 1) : 0) << "RowY " << i;
  }
  EXPECT_EQ(board.ColumnX[24], 605);
  EXPECT_EQ(board.RowY[15], 179);
  EXPECT_EQ(board.RowY[16], 190);
}

TEST(Tiles, AreThePixelsOfTheTileTable) {
  BoardFixture fixture;
  for (const TileCase& c : TileTable()) {
    EXPECT_EQ(FirstDifference(fixture.board().TileImage(c.tile), c.image), "") << c.name;
  }
}

TEST(BoardConstruction, LeavesTheEmptyGridAndNothingElse) {
  BoardFixture fixture;
  EXPECT_EQ(ScreenDifference(fixture.machine.screen, GridPixel), "");
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      EXPECT_EQ(ReadCell(fixture.board(), column, row), CellState::kEmpty) << column << "," << row;
    }
  }
}

TEST(DrawEmptyCells, BringsBackTheEmptyGridOverAnyBoard) {
  BoardFixture fixture;
  fixture.Draw(R"(
    WRWRWRWRWRWRWRWRWRWRWRW
    #######################
    RRRRRRRRRRRRRRRRRRRRRRR
    WWWWWWWWWWWWWWWWWWWWWWW
    .......................
    #.#.#.#.#.#.#.#.#.#.#.#
    WRWRWRWRWRWRWRWRWRWRWRW
    #######################
    RRRRRRRRRRRRRRRRRRRRRRR
    WWWWWWWWWWWWWWWWWWWWWWW
    .......................
    #.#.#.#.#.#.#.#.#.#.#.#
    WRWRWRWRWRWRWRWRWRWRWRW
    #######################
  )");
  PlaceTile(fixture.board(), Tile::kFlashTile, 7, 7);
  DrawEmptyCells(fixture.board());
  EXPECT_EQ(ScreenDifference(fixture.machine.screen, GridPixel), "");
}

// Each tile replaces exactly its own rectangle of the cell: the 25 x 11 tiles leave the
// cell's bottom row (the top edge of the cell below) alone, BlockedTile keeps the outline.
TEST(PlaceTile, ChangesOnlyTheTilesRectangleAndReadsBackItsState) {
  struct Cell {
    int column, row;
  };
  for (const TileCase& c : TileTable()) {
    // An inner cell, the bottom right corner and the top left one; a new fixture for each keeps an
    // earlier tile out of the comparison.
    for (Cell cell : {Cell{5, 5}, Cell{23, 14}, Cell{1, 1}}) {
      BoardFixture fixture;
      PlaceTile(fixture.board(), c.tile, cell.column, cell.row);
      const int left = 30 + 25 * (cell.column - 1) + c.inset;
      const int top = 25 + 11 * (cell.row - 1) + c.inset;
      auto expected = [&](int x, int y) {
        const int u = x - left;
        const int v = y - top;
        if (u >= 0 && u < c.image.width && v >= 0 && v < c.image.height) {
          return static_cast<int>(c.image.pixels[v * c.image.width + u]);
        }
        return GridPixel(x, y);
      };
      EXPECT_EQ(ScreenDifference(fixture.machine.screen, expected), "")
          << c.name << " on " << cell.column << "," << cell.row;
      EXPECT_EQ(ReadCell(fixture.board(), cell.column, cell.row), c.reads)
          << c.name << " on " << cell.column << "," << cell.row;
    }
  }
}

// The random blocked cells draw columns 1..24; column 24 lies right of the outer line.
TEST(PlaceTile, BlockedTileOnColumn24ChangesNothing) {
  BoardFixture fixture;
  // The tile would start at x = 30 + 25 * 23 + 1 = 606, just past the outer line, where its 0
  // pixels equal the background.
  for (int row = 1; row <= kRows; ++row) PlaceTile(fixture.board(), Tile::kBlockedTile, 24, row);
  EXPECT_EQ(ScreenDifference(fixture.machine.screen, GridPixel), "");
}

TEST(CellStateOf, MapsTheProbeAttributes) {
  // Only the exact values 9, 4, 15 and 0 have a state of their own; 3 is the outline and 12 the
  // mark on a placed red piece, and neither passes for a piece.
  const struct {
    int attribute;
    CellState state;
  } cases[] = {{9, CellState::kEmpty},   {4, CellState::kRed},    {15, CellState::kWhite},
               {0, CellState::kBlocked}, {3, CellState::kOther},  {1, CellState::kOther},
               {12, CellState::kOther},  {13, CellState::kOther}, {-1, CellState::kOther}};
  for (const auto& c : cases) EXPECT_EQ(CellStateOf(c.attribute), c.state) << c.attribute;
}

// Column 0 and 25..50 read table value 0, so they probe x = 1; indexes past the table do
// the same instead of reading beyond it.
TEST(ReadCell, OutsideTheGridReadsTheTablesZeroEntries) {
  BoardFixture fixture;
  Screen& screen = fixture.machine.screen;
  const int y = 25 + 11 * 4 + 1;  // row 5's probe line
  // Three marked pixels tell the lookups apart: (1, 70) is reached through column value 0, (606,
  // 70) through column 24, and (56, 1) through column 2 with row value 0.
  screen.DrawLine(1, y, 1, y, kRedColour);
  screen.DrawLine(606, y, 606, y, kWhiteColour);
  screen.DrawLine(56, 1, 56, 1, kWhiteColour);
  for (int column : {0, 25, 50, -1, 51, 1000}) {
    EXPECT_EQ(ReadCell(fixture.board(), column, 5), CellState::kRed) << column;
  }
  EXPECT_EQ(ReadCell(fixture.board(), 24, 5), CellState::kWhite);
  for (int row : {0, 17, 50, -7, 300}) {
    EXPECT_EQ(ReadCell(fixture.board(), 2, row), CellState::kWhite) << row;
  }
  EXPECT_EQ(ReadCell(fixture.board(), 2, 15), CellState::kBlocked);  // y = 180, background
}

}  // namespace
}  // namespace kelvara
