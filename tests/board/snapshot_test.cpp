/*
 * Checks snapshots, one string of cell letters for each column, against boards drawn on the
 * fixture's screen: R and W for pieces, B for empty, L for blocked and N for other. TakeSnapshot
 * reads the cells into slots, RedrawColumn turns a slot's letters back into tiles, and
 * ClearSnapshot empties the slots. Slots 1 to 23 belong to the columns. A round trip through the
 * first two has to restore the screen pixel for pixel.
 */
#include "board/snapshot.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/layouts.h"
#include "support/board_picture.h"

namespace kelvara {
namespace {

using test::BoardFixture;
using test::Normalised;

constexpr const char* kPosition = R"(
  WR.#...................
  .WR#.............#.....
  ..WR.........WWW.......
  ...............R.......
  #######.........R......
  .......................
  ......RRRWWW...........
  .......................
  .......................
  ....................###
  ...................#WR#
  ...................#RW#
  ...................####
  W.....................R)";

// Copies the screen, so later drawing does not change the saved picture.
std::vector<uint8_t> Pixels(const Screen& screen) {
  return {screen.Pixels(), screen.Pixels() + kScreenWidth * kScreenHeight};
}

TEST(TakeSnapshot, ReadsEveryColumnTopToBottom) {
  BoardFixture fixture;
  fixture.Draw(kPosition);
  // A probe pixel of any other colour is "N".
  fixture.machine.screen.DrawLine(30 + 25 * 9 + 1, 25 + 11 * 8 + 1, 30 + 25 * 9 + 1,
                                  25 + 11 * 8 + 1, 13);
  BoardSnapshot snapshot;
  // Old text in slots outside columns 1 to 23 has to be gone after TakeSnapshot, not just left
  // unread.
  snapshot.slots[0] = "stale";
  snapshot.slots[30] = "stale";
  TakeSnapshot(fixture.board(), snapshot);
  // Character i of a slot is row i + 1: here W on row 1, blocked on row 5 and W on row 14.
  EXPECT_EQ(snapshot.slots[1], "WBBBLBBBBBBBBW");
  EXPECT_EQ(snapshot.slots[2], "RWBBLBBBBBBBBB");
  EXPECT_EQ(snapshot.slots[3], "BRWBLBBBBBBBBB");
  EXPECT_EQ(snapshot.slots[4], "LLRBLBBBBBBBBB");
  EXPECT_EQ(snapshot.slots[10], "BBBBBBWBNBBBBB");
  EXPECT_EQ(snapshot.slots[16], "BBWRBBBBBBBBBB");
  EXPECT_EQ(snapshot.slots[21], "BBBBBBBBBLWRLB");
  EXPECT_EQ(snapshot.slots[23], "BBBBBBBBBLLLLR");
  for (int slot : {0, 24, 25, 30}) EXPECT_EQ(snapshot.slots[slot], "") << slot;
  for (int column = 1; column <= kColumns; ++column) EXPECT_EQ(snapshot.slots[column].size(), 14u);
}

// The black areas of a layout are Blocked like a BlockedTile; nothing else shows on a board
// without pieces.
TEST(TakeSnapshot, OfABoardWithoutPiecesHoldsOnlyEmptyAndBlocked) {
  BoardFixture fixture;
  int16_t side_pair_count = 0;
  DrawLayout(fixture.board(), fixture.machine.random, 3, side_pair_count);
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      // Replaces the layout's pieces with empty tiles and leaves the black areas, columns 1 to 10
      // on rows 1 to 5 and columns 14 to 23 on rows 10 to 14.
      if (ReadCell(fixture.board(), column, row) != CellState::kBlocked) {
        PlaceTile(fixture.board(), Tile::kEmptyTile, column, row);
      }
    }
  }
  BoardSnapshot snapshot;
  TakeSnapshot(fixture.board(), snapshot);
  EXPECT_EQ(snapshot.slots[1], "LLLLLBBBBBBBBB");
  EXPECT_EQ(snapshot.slots[11], "BBBBBBBBBBBBBB");
  EXPECT_EQ(snapshot.slots[23], "BBBBBBBBBLLLLL");
}

TEST(RedrawColumn, PutsABoardOfTilesBackPixelForPixel) {
  BoardFixture fixture;
  fixture.Draw(kPosition);
  const std::vector<uint8_t> before = Pixels(fixture.machine.screen);
  BoardSnapshot snapshot;
  TakeSnapshot(fixture.board(), snapshot);
  // Wipes the pieces and blocked cells first, since otherwise the screen would match even if
  // RedrawColumn drew nothing.
  DrawEmptyCells(fixture.board());
  for (int column = 1; column <= kColumns; ++column)
    RedrawColumn(fixture.board(), snapshot, column);
  EXPECT_EQ(Pixels(fixture.machine.screen), before);
}

// Only the exact upper-case letters draw; short slots draw what they have.
TEST(RedrawColumn, DrawsNothingForOtherOrMissingLetters) {
  BoardFixture fixture;
  fixture.Draw(R"(
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................
    WWWWWW.................)");
  BoardSnapshot snapshot;
  // Two letters change rows 1 and 2; the white pieces below them stay.
  snapshot.slots[1] = "RB";
  // The first six characters draw nothing but still use up their rows, so the red pieces begin on
  // row 7.
  snapshot.slots[2] = "rwblN?RRRRRRRR";
  snapshot.slots[3] = "";
  snapshot.slots[4] = "LLLLLLLLLLLLLLLLLLLL";  // longer than a column: rows past 14 are ignored
  snapshot.slots[5] = "WRBL";
  for (int column = 1; column <= 5; ++column) RedrawColumn(fixture.board(), snapshot, column);
  EXPECT_EQ(fixture.Picture(), Normalised(R"(
    RWW#WW.................
    .WW#RW.................
    WWW#.W.................
    WWW##W.................
    WWW#WW.................
    WWW#WW.................
    WRW#WW.................
    WRW#WW.................
    WRW#WW.................
    WRW#WW.................
    WRW#WW.................
    WRW#WW.................
    WRW#WW.................
    WRW#WW.................)"));
}

TEST(ClearSnapshot, EmptiesEverySlot) {
  BoardFixture fixture;
  BoardSnapshot snapshot;
  TakeSnapshot(fixture.board(), snapshot);
  // Slot 0 holds no column, so this shows that clearing reaches beyond the slots TakeSnapshot
  // fills.
  snapshot.slots[0] = "x";
  ClearSnapshot(snapshot);
  for (const std::string& slot : snapshot.slots) EXPECT_EQ(slot, "");
}

}  // namespace
}  // namespace kelvara
