#include "board/layouts.h"

namespace kelvara {

namespace {

constexpr int kScatteredCells = 40;

enum class Arrangement { kA, kB };

// Arrangement A's corners and centre are White; B exchanges every colour.
void DrawGroup(Board& board, Arrangement arrangement, int left_column, int top_row) {
  for (int dc = 0; dc < 3; ++dc) {
    for (int dr = 0; dr < 3; ++dr) {
      const bool white_in_a = (dc + dr) % 2 == 0;
      const bool white = white_in_a == (arrangement == Arrangement::kA);
      PlaceTile(board, white ? Tile::kWhitePiece : Tile::kRedPiece, left_column + dc, top_row + dr);
    }
  }
}

// Columns first..last and rows top..bottom blacked out, one pixel inside the area's
// outline, so the grid lines inside vanish and the outline around stays.
void BlackArea(Board& board, int first_column, int last_column, int top_row, int bottom_row) {
  board.screen.FillBox(board.ColumnX[first_column] + 1, board.RowY[top_row] + 1,
                       board.ColumnX[last_column + 1] - 2, board.RowY[bottom_row + 1] - 1,
                       kBlockedColour);
}

// Each group draws its own top row; the count decides which of the two groups it is.
void DrawSidePair(Board& board, Random& random, int16_t& side_pair_count) {
  for (int group = 0; group < 2; ++group) {
    const int top_row = random.RandomDraw(8, 3);
    if (side_pair_count == 0) DrawGroup(board, Arrangement::kA, 4, top_row);
    if (side_pair_count == 1) DrawGroup(board, Arrangement::kB, 18, top_row);
    ++side_pair_count;
  }
}

void DrawCentreGroup(Board& board, Random& random) {
  const int draw = random.RandomDraw(2, 1);
  DrawGroup(board, draw == 1 ? Arrangement::kA : Arrangement::kB, 11, 7);
}

void DrawBridges(Board& board) {
  for (int row : {1, 7, 14}) {
    for (int column = 11; column <= 14; ++column) PlaceTile(board, Tile::kEmptyTile, column, row);
  }
}

void DrawLayout1(Board& board, Random& random, int16_t& side_pair_count) {
  BlackArea(board, 11, 13, 1, 5);
  BlackArea(board, 11, 13, 10, 14);
  DrawSidePair(board, random, side_pair_count);
}

// The band runs over the board's top and bottom lines; the bridges bring them back over
// their cells.
void DrawLayout2(Board& board, Random& random, int16_t& side_pair_count) {
  board.screen.FillBox(board.ColumnX[11] + 1, board.RowY[1] - 2, board.ColumnX[14] - 2,
                       board.RowY[14] + 14, kBlockedColour);
  DrawBridges(board);
  DrawSidePair(board, random, side_pair_count);
}

void DrawLayout3(Board& board) {
  BlackArea(board, 1, 10, 1, 5);
  BlackArea(board, 14, 23, 10, 14);
  DrawGroup(board, Arrangement::kA, 4, 9);
  DrawGroup(board, Arrangement::kB, 17, 3);
}

void DrawLayout4(Board& board, Random& random, int16_t& side_pair_count) {
  BlackArea(board, 8, 8, 1, 14);
  BlackArea(board, 16, 16, 1, 14);
  DrawCentreGroup(board, random);
  DrawSidePair(board, random, side_pair_count);
}

void DrawLayout5(Board& board, Random& random, int16_t& side_pair_count) {
  DrawBridges(board);
  DrawSidePair(board, random, side_pair_count);
  DrawCentreGroup(board, random);
}

}  // namespace

void ScatterBlockedCells(Board& board, Random& random) {
  // The column comes from 1..24: a 24 lands right of the board on background pixels.
  for (int i = 0; i < kScatteredCells; ++i) {
    const int column = random.RandomDraw(24, 1);
    const int row = random.RandomDraw(14, 1);
    PlaceTile(board, Tile::kBlockedTile, column, row);
  }
}

void DrawLayout(Board& board, Random& random, int16_t board_number, int16_t& side_pair_count) {
  switch (board_number) {
    case 1:
      DrawLayout1(board, random, side_pair_count);
      break;
    case 2:
      DrawLayout2(board, random, side_pair_count);
      break;
    case 3:
      DrawLayout3(board);
      break;
    case 4:
      DrawLayout4(board, random, side_pair_count);
      break;
    case 5:
      DrawLayout5(board, random, side_pair_count);
      break;
    default:
      break;
  }
}

}  // namespace kelvara
