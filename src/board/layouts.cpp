/*
 * Blocks random cells and paints a numbered layout from kLayouts onto the board. DrawLayout works
 * in layers, black areas, then band, then openings, and each later layer paints over the earlier
 * ones. A loaded game gets the areas alone through DrawLoadedAreas. The caller owns
 * side_pair_count, which carries over from one call to the next.
 */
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
      // Comparing the two flags flips the colour for B: at dc 1, dr 0 white_in_a is false, so A
      // places Red and B White. A thus holds five White and four Red, B the reverse.
      const bool white = white_in_a == (arrangement == Arrangement::kA);
      PlaceTile(board, white ? Tile::kWhitePiece : Tile::kRedPiece, left_column + dc, top_row + dr);
    }
  }
}

void Blacken(Board& board, const BlackArea& area) {
  // The far edges come from the next column and row, so an area ending at column 23, row 14 reads
  // ColumnX[24] and RowY[15].
  board.screen.FillBox(board.ColumnX[area.first_column] + 1,
                       board.RowY[area.top_row] + 1 - area.extra_above,
                       board.ColumnX[area.last_column + 1] - 2,
                       board.RowY[area.bottom_row + 1] - 1 + area.extra_below, kBlockedColour);
}

// Each group draws its own top row; the count decides which of the two groups it is.
void DrawSidePair(Board& board, Random& random, int16_t& side_pair_count) {
  for (int group = 0; group < 2; ++group) {
    // The row is drawn even when the count is already 2 or more and no group follows, which keeps
    // the sequence of random draws the same.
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
  // In layout 2 these rows reopen what the band has just covered, so the openings must follow it.
  for (int row : {1, 7, 14}) {
    for (int column = 11; column <= 14; ++column) PlaceTile(board, Tile::kEmptyTile, column, row);
  }
}

void DrawOpening(Board& board, Random& random, Opening opening, int16_t& side_pair_count) {
  switch (opening) {
    case Opening::kBridges:
      DrawBridges(board);
      break;
    case Opening::kSidePair:
      DrawSidePair(board, random, side_pair_count);
      break;
    case Opening::kCentreGroup:
      DrawCentreGroup(board, random);
      break;
    case Opening::kGroupsOf3:
      DrawGroup(board, Arrangement::kA, 4, 9);
      DrawGroup(board, Arrangement::kB, 17, 3);
      break;
  }
}

const Layout* LayoutOf(int16_t board_number) {
  if (board_number < 1 || board_number > kLayoutCount) return nullptr;
  return &kLayouts[board_number - 1];
}

}  // namespace

void ScatterBlockedCells(Board& board, Random& random) {
  // The column comes from 1..24: a 24 lands right of the board on background pixels.
  for (int i = 0; i < kScatteredCells; ++i) {
    const int column = random.RandomDraw(24, 1);
    const int row = random.RandomDraw(14, 1);
    // A cell drawn twice is simply blocked again, so fewer than 40 may result.
    PlaceTile(board, Tile::kBlockedTile, column, row);
  }
}

void DrawLayout(Board& board, Random& random, int16_t board_number, int16_t& side_pair_count) {
  const Layout* layout = LayoutOf(board_number);
  if (layout == nullptr) return;
  for (const BlackArea& area : layout->areas) Blacken(board, area);
  for (const BlackArea& area : layout->band) Blacken(board, area);
  for (const Opening opening : layout->openings) {
    DrawOpening(board, random, opening, side_pair_count);
  }
}

void DrawLoadedAreas(Board& board, int16_t board_number) {
  const Layout* layout = LayoutOf(board_number);
  if (layout == nullptr) return;
  // The band is left out because no bridges follow here to reopen rows 1, 7 and 14.
  for (const BlackArea& area : layout->areas) Blacken(board, area);
}

}  // namespace kelvara
