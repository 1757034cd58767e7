/*
 * Compares what the layouts and the random blocked cells leave on a board with expectations built
 * apart from the drawing code. Pictures supply the fixed cells, and a Replay makes the same draws
 * on a second generator, so ExpectedPicture can place the random groups by itself. The two agree
 * only while they start from the same generator state and clock and draw in the same order, which
 * is why a clock is copied before the fixture's draws begin. The pixel tests check the screen
 * itself against GridPixel, a small model of the empty grid.
 */
#include "board/layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/board_picture.h"

namespace kelvara {
namespace {

using test::BoardFixture;
using test::Normalised;
using test::RecordingHost;

// The fixture's clock moves on 7 seconds at every reading, so that consecutive draws are
// reseeded differently, as they would be over a real game start.
struct LayoutFixture : BoardFixture {
  // The step must equal the one in LayoutClock, or a replay would be reseeded from other times and
  // its draws would part from the board's.
  explicit LayoutFixture(uint32_t state) {
    host.seconds_step = 7;
    machine.random.SetState(state);
  }
  // DrawLayout adds one to it for each side group. It outlives the call, so a second layout on the
  // same fixture goes on from the old count unless the test resets it.
  int16_t side_pair_count = 0;

  void Draw(int16_t board_number) {
    DrawLayout(board(), machine.random, board_number, side_pair_count);
  }
  [[nodiscard]] int Count(CellState state) {
    int count = 0;
    for (int column = 1; column <= kColumns; ++column) {
      // The comparison adds 1 for a match and 0 otherwise.
      for (int row = 1; row <= kRows; ++row) count += ReadCell(board(), column, row) == state;
    }
    return count;
  }
};

// A second generator on a copy of the fixture's clock, so the draws are known before the
// board makes them.
struct Replay {
  // The clock is copied, so the replay's readings do not advance the caller's and one clock can
  // serve many replays.
  Replay(const RecordingHost& clock, uint32_t state) : host(clock), random(&host) {
    random.SetState(state);
  }
  // The generator holds the address of this object's own host. A copied Replay would go on reading
  // the clock of the object it came from.
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;
  // Must stay ahead of random, because members are initialised in this order and random is given
  // its address.
  RecordingHost host;
  Random random;
};

// Five white and four red here, the reverse in kArrangementB, so a side pair of one each holds
// nine of both colours.
constexpr const char* kArrangementA[] = {"WRW", "RWR", "WRW"};
constexpr const char* kArrangementB[] = {"RWR", "WRW", "RWR"};

std::string EmptyPicture() {
  std::string picture;
  // A row takes 24 characters, 23 cells and a newline. The index sums on pictures depend on that
  // stride.
  for (int row = 1; row <= kRows; ++row) picture += std::string(kColumns, '.') + "\n";
  return picture;
}

// Left and top are the cell of the group's upper left corner, counted from 1. For left 4 and top 3
// the first letter goes to index (3 - 1) * 24 + (4 - 1) = 51. The picture must already be in the
// plain form, without indentation or a leading newline.
void PutGroup(std::string& picture, const char* const* arrangement, int left, int top) {
  for (int dr = 0; dr < 3; ++dr) {
    for (int dc = 0; dc < 3; ++dc)
      picture[(top + dr - 1) * 24 + (left + dc - 1)] = arrangement[dr][dc];
  }
}

// Either kind costs one draw: a side group draws its top row, the centre group draws its
// arrangement.
enum class Draw { kSide, kCentre };

// Every black area in pixels.
struct Area {
  // Both corners belong to the area.
  int x1, y1, x2, y2;
  [[nodiscard]] bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// What each layout must leave on an empty grid: its black areas and fixed pieces as cells,
// the groups it draws in the order of their draws, its black areas in pixels, and whether its
// bridges bring back whole empty cells through them.
struct LayoutPicture {
  // Kept indented for reading, so it has to pass through Normalised before it is indexed or
  // compared. Groups placed by a draw are left out of it.
  std::string cells;
  std::vector<Draw> draws;
  std::vector<Area> areas;
  bool bridges = false;
};

// Ordered by layout number, layout 1 at index 0. In layout 2 the single pixel area runs from y 23
// to 182, yet the cells show gaps in rows 1, 7 and 14, where the bridges put empty cells back over
// the black.
const LayoutPicture kPictures[] = {
    {R"(
        ..........###..........
        ..........###..........
        ..........###..........
        ..........###..........
        ..........###..........
        .......................
        .......................
        .......................
        .......................
        ..........###..........
        ..........###..........
        ..........###..........
        ..........###..........
        ..........###..........)",
     {Draw::kSide, Draw::kSide},
     {{281, 26, 353, 79}, {281, 125, 353, 178}}},
    {R"(
        .......................
        ..........###..........
        ..........###..........
        ..........###..........
        ..........###..........
        ..........###..........
        .......................
        ..........###..........
        ..........###..........
        ..........###..........
        ..........###..........
        ..........###..........
        ..........###..........
        .......................)",
     {Draw::kSide, Draw::kSide},
     {{281, 23, 353, 182}},
     true},
    {R"(
        ##########.............
        ##########.............
        ##########......RWR....
        ##########......WRW....
        ##########......RWR....
        .......................
        .......................
        .......................
        ...WRW.................
        ...RWR.......##########
        ...WRW.......##########
        .............##########
        .............##########
        .............##########)",
     {},
     {{31, 26, 278, 79}, {356, 125, 603, 178}}},
    {R"(
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......
        .......#.......#.......)",
     {Draw::kCentre, Draw::kSide, Draw::kSide},
     {{206, 26, 228, 178}, {406, 26, 428, 178}}},
    {R"(
        .......................
        .......................
        .......................
        .......................
        .......................
        .......................
        .......................
        .......................
        .......................
        .......................
        .......................
        .......................
        .......................
        .......................)",
     {Draw::kSide, Draw::kSide, Draw::kCentre},
     {},
     true},
};

// A layout without a picture fails the test that asks for it, and is compared with an empty
// board of no draws.
const LayoutPicture& PictureOfLayout(int board_number) {
  // The lower bound is tested before the cast, which would turn a negative number into a huge one.
  if (board_number >= 1 && static_cast<std::size_t>(board_number) <= std::size(kPictures)) {
    return kPictures[board_number - 1];
  }
  ADD_FAILURE() << "layout " << board_number << " has no picture in kPictures";
  // Static, because the function returns a reference. ADD_FAILURE does not stop the test, so the
  // caller still needs something valid to read.
  static const LayoutPicture kNoPicture{EmptyPicture(), {}, {}};
  return kNoPicture;
}

// Ties the table to kLayoutCount, so a layout added without a picture is reported here by itself.
TEST(DrawLayout, EveryLayoutHasItsPicture) {
  EXPECT_EQ(std::size(kPictures), static_cast<std::size_t>(kLayoutCount));
}

// The board a layout should leave on an empty grid, its draws made in the given order on a
// replayed generator.
std::string ExpectedPicture(int board_number, const RecordingHost& clock, uint32_t state,
                            const std::vector<Draw>& draws) {
  std::string picture = Normalised(PictureOfLayout(board_number).cells);
  Replay replay(clock, state);
  int side_groups = 0;
  for (Draw draw : draws) {
    if (draw == Draw::kCentre) {
      // The centre group covers columns 11 to 13 and rows 7 to 9. It leaves side_groups alone, so
      // the side pair gets the same arrangements whether the centre comes first or last.
      PutGroup(picture, replay.random.RandomDraw(2, 1) == 1 ? kArrangementA : kArrangementB, 11, 7);
    } else if (side_groups++ == 0) {
      // The first side group is arrangement A at column 4, the second is B at column 18. Only
      // their rows are random.
      PutGroup(picture, kArrangementA, 4, replay.random.RandomDraw(8, 3));
    } else {
      PutGroup(picture, kArrangementB, 18, replay.random.RandomDraw(8, 3));
    }
  }
  return picture;
}

std::string ExpectedPicture(int board_number, const RecordingHost& clock, uint32_t state) {
  return ExpectedPicture(board_number, clock, state, PictureOfLayout(board_number).draws);
}

// The first generator state from `from` on for which the predicate holds.
uint32_t FindState(const RecordingHost& clock, const std::function<bool(Random&)>& wanted,
                   uint32_t from = 1) {
  for (uint32_t state = from; state < (1u << 24); ++state) {
    // A fresh replay for each candidate, since the predicate uses up draws and clock readings.
    Replay replay(clock, state);
    if (wanted(replay.random)) return state;
  }
  ADD_FAILURE() << "no such state";
  return 0;
}

// For building expectations before or without a fixture; it stands where a new LayoutFixture's
// clock stands.
RecordingHost LayoutClock() {
  RecordingHost clock;
  clock.seconds_step = 7;
  return clock;
}

TEST(DrawLayout, LeavesEachLayoutsAreasAndGroupsWithItsDrawsInOrder) {
  const RecordingHost clock = LayoutClock();
  // States for which the centre-first and centre-last orders give different boards, so that
  // a wrong order cannot pass.
  const uint32_t telling = FindState(clock, [&](Random& random) {
    // Separate declarators are evaluated from left to right, so a, b and c are the first, second
    // and third draw.
    const int a = random.RandomDraw(8, 3), b = random.RandomDraw(8, 3), c = random.RandomDraw(8, 3);
    // If the three rows are 3, 5 and 8, a centre-first layout puts its side groups at 5 and 8, a
    // centre-last one at 3 and 5.
    return a != b && b != c && a != c;
  });
  for (uint32_t state : {Random::kStartState, telling, 0x9A3F11u}) {
    for (int16_t board_number = 1; board_number <= kLayoutCount; ++board_number) {
      LayoutFixture fixture(state);
      const std::vector<Draw>& draws = PictureOfLayout(board_number).draws;
      const std::string expected = ExpectedPicture(board_number, clock, state);
      fixture.Draw(board_number);
      EXPECT_EQ(fixture.Picture(), expected) << "layout " << board_number << " state " << state;
      // The clock is read once per draw, so a surplus or missing draw shows here even if the board
      // looks right.
      EXPECT_EQ(fixture.host.clock_reads, static_cast<int>(draws.size()))
          << "layout " << board_number;
      Replay replay(clock, state);
      // The range asked for does not matter: the test expects the state to depend on the number of
      // draws alone, so one range stands for all.
      for (std::size_t i = 0; i < draws.size(); ++i) (void)replay.random.RandomDraw(2, 1);
      EXPECT_EQ(fixture.machine.random.State(), replay.random.State()) << "layout " << board_number;
      // The centre group drawn at the other end of the side pair gives another board.
      std::vector<Draw> other_order = draws;
      if (!draws.empty() && draws.front() == Draw::kCentre) {
        // Centre, side, side becomes side, side, centre. The reverse iterators below do the
        // opposite move.
        std::rotate(other_order.begin(), other_order.begin() + 1, other_order.end());
      } else if (!draws.empty() && draws.back() == Draw::kCentre) {
        std::rotate(other_order.rbegin(), other_order.rbegin() + 1, other_order.rend());
      }
      // Only the telling state promises a difference. Layouts without a centre draw keep their
      // order and are left out.
      if (state == telling && other_order != draws) {
        EXPECT_NE(expected, ExpectedPicture(board_number, clock, state, other_order));
      }
    }
  }
}

TEST(DrawLayout, Layout3HasFixedPiecesAndNoDraws) {
  LayoutFixture fixture(Random::kStartState);
  // A value that neither a reset nor two more groups would leave at 5.
  fixture.side_pair_count = 5;
  fixture.Draw(3);
  EXPECT_EQ(fixture.host.clock_reads, 0);
  EXPECT_EQ(fixture.side_pair_count, 5);
  EXPECT_EQ(fixture.machine.random.State(), Random::kStartState);
  struct Cell {
    int column, row;
  };
  // The white cells of both fixed groups: five of the lower left group, which is arrangement A,
  // and four of the upper right one, which is B. The next list holds the nine red cells.
  for (Cell cell :
       {Cell{4, 9}, {6, 9}, {5, 10}, {4, 11}, {6, 11}, {18, 3}, {17, 4}, {19, 4}, {18, 5}}) {
    EXPECT_EQ(ReadCell(fixture.board(), cell.column, cell.row), CellState::kWhite)
        << cell.column << "," << cell.row;
  }
  for (Cell cell :
       {Cell{5, 9}, {4, 10}, {6, 10}, {5, 11}, {17, 3}, {19, 3}, {18, 4}, {17, 5}, {19, 5}}) {
    EXPECT_EQ(ReadCell(fixture.board(), cell.column, cell.row), CellState::kRed)
        << cell.column << "," << cell.row;
  }
}

// The attribute of a pixel on the empty grid: 0 outside, 3 on a line, 9 inside a cell. Cells
// repeat every 25 pixels across and 11 down. Vertical lines are two pixels thick, made of one
// cell's last column and the next one's first: x 54 and 55 are line, x 56 is the first inside
// column 2. That leaves an interior of 23 by 10.
int GridPixel(int x, int y) {
  if (y < 25 || y > 179 || x < 29 || x > 605) return 0;
  // These two lie outside the 23 cells. For x 29 the remainder below would be -1, which matches
  // neither edge and would give 9.
  if (x == 29 || x == 605) return 3;
  const int u = (x - 30) % 25;
  if (u == 0 || u == 24 || (y - 25) % 11 == 0) return 3;
  return 9;
}

// Pixel by pixel: the areas are attribute 0, the bridges' cells are whole empty cells again,
// pieces are left to the picture test, and everything else is still the empty grid.
TEST(DrawLayout, BlacksOutExactlyItsAreas) {
  for (int16_t board_number = 1; board_number <= kLayoutCount; ++board_number) {
    LayoutFixture fixture(Random::kStartState);
    fixture.Draw(board_number);
    const bool bridges = PictureOfLayout(board_number).bridges;
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // Zero means outside the grid, and ReadCell is then not called. The closing line at y 179
        // counts as outside too, because the division would make it row 15.
        const int column = x >= 30 && x <= 604 ? (x - 30) / 25 + 1 : 0;
        const int row = y >= 25 && y <= 178 ? (y - 25) / 11 + 1 : 0;
        // A bridge's EmptyTile covers its whole cell, bottom edge included.
        auto in_rows = [y](int top) { return y >= top && y <= top + 11; };
        // Columns 11 to 14 in rows 1, 7 and 14. Each band is 12 pixels high, one more than the row
        // pitch, so it takes in the line shared with the row below.
        const bool bridge =
            bridges && x >= 280 && x <= 379 && (in_rows(25) || in_rows(91) || in_rows(168));
        const CellState state =
            column && row ? ReadCell(fixture.board(), column, row) : CellState::kEmpty;
        // Skips the whole cell, edges included.
        if (state == CellState::kRed || state == CellState::kWhite) continue;
        int expected = GridPixel(x, y);
        // A bridge wins over an area. In layout 2, pixel (300, 30) lies in both and must be 9
        // again, while (300, 40) lies only in the area and must be 0.
        if (!bridge) {
          for (const Area& area : PictureOfLayout(board_number).areas) {
            if (area.Holds(x, y)) expected = 0;
          }
        }
        // Counts mismatches only, and reports the first five of each layout so that one misplaced
        // area does not flood the log.
        if (fixture.machine.screen.ReadPixel(x, y) != expected && wrong++ < 5) {
          ADD_FAILURE() << "layout " << board_number << " pixel (" << x << ", " << y << ") is "
                        << fixture.machine.screen.ReadPixel(x, y) << ", expected " << expected;
        }
      }
    }
  }
  LayoutFixture layout1(Random::kStartState);
  layout1.Draw(1);
  EXPECT_EQ(ReadCell(layout1.board(), 12, 3), CellState::kBlocked);
  // The area starts at x 281, so the line pixel at 280 survives, while the line at x 304 inside
  // the area is blacked out.
  EXPECT_EQ(layout1.machine.screen.ReadPixel(280, 40), 3);
  for (int y = 26; y <= 79; ++y) EXPECT_EQ(layout1.machine.screen.ReadPixel(304, y), 0) << y;
}

TEST(DrawLayout, OpensWithNineAndNineOrFourteenAndThirteen) {
  const RecordingHost clock = LayoutClock();
  // The centre draw is the first draw of layout 4 and the last of layout 5.
  auto centre_draw = [&](int board_number, int wanted) {
    return FindState(clock, [=](Random& random) {
      if (board_number == 5) {
        (void)random.RandomDraw(8, 3);
        (void)random.RandomDraw(8, 3);
      }
      return random.RandomDraw(2, 1) == wanted;
    });
  };
  // The expected numbers are sums of whole groups. A side pair has 9 and 9; a centre of
  // arrangement A brings 4 red and 5 white, which makes 13 and 14, and arrangement B the reverse.
  const struct {
    int16_t board_number;
    int centre;  // 0: none
    int red, white;
  } cases[] = {{1, 0, 9, 9},   {2, 0, 9, 9},   {3, 0, 9, 9},  {4, 1, 13, 14},
               {4, 2, 14, 13}, {5, 1, 13, 14}, {5, 2, 14, 13}};
  for (const auto& c : cases) {
    const uint32_t state = c.centre ? centre_draw(c.board_number, c.centre) : 0x2468ACu;
    // On a board with its random blocked cells, which the pieces cover.
    LayoutFixture fixture(state);
    ScatterBlockedCells(fixture.board(), fixture.machine.random);
    fixture.Draw(c.board_number);
    EXPECT_EQ(fixture.Count(CellState::kRed), c.red) << "layout " << c.board_number;
    EXPECT_EQ(fixture.Count(CellState::kWhite), c.white) << "layout " << c.board_number;
  }
}

TEST(DrawLayout, SidePairGroupOfRow10CoversRows10To12) {
  const RecordingHost clock = LayoutClock();
  const uint32_t state = FindState(clock, [](Random& random) {
    // The second draw is skipped when the first is not 10. That does no harm, as the candidate is
    // then given up along with its replay.
    return random.RandomDraw(8, 3) == 10 && random.RandomDraw(8, 3) == 3;
  });
  LayoutFixture fixture(state);
  fixture.Draw(1);
  EXPECT_EQ(fixture.Picture(), Normalised(R"(
    ..........###..........
    ..........###..........
    ..........###....RWR...
    ..........###....WRW...
    ..........###....RWR...
    .......................
    .......................
    .......................
    .......................
    ...WRW....###..........
    ...RWR....###..........
    ...WRW....###..........
    ..........###..........
    ..........###..........)"));
}

TEST(DrawLayout, SidePairCountsItsGroupsAndANewGameStartsAgainWithArrangementA) {
  LayoutFixture fixture(0x13579Bu);
  fixture.Draw(5);
  EXPECT_EQ(fixture.side_pair_count, 2);
  fixture.side_pair_count = 0;  // the new-game path
  DrawEmptyCells(fixture.board());
  // State and clock are both taken after layout 5 has drawn and just before layout 1 does. Taken
  // earlier, they would replay layout 5's draws.
  const uint32_t state = fixture.machine.random.State();
  const RecordingHost clock = fixture.host;
  fixture.Draw(1);
  EXPECT_EQ(fixture.side_pair_count, 2);
  EXPECT_EQ(fixture.Picture(), ExpectedPicture(1, clock, state));
}

TEST(DrawLayout, CoversARandomBlockedCellAtTheCentre) {
  // Cell (12, 7) is the top middle cell of the centre group in layouts 4 and 5, and part of the
  // middle bridge in layout 2.
  const struct {
    int16_t board_number;
    bool piece;
  } cases[] = {{2, false}, {4, true}, {5, true}};
  for (const auto& c : cases) {
    LayoutFixture fixture(Random::kStartState);
    PlaceTile(fixture.board(), Tile::kBlockedTile, 12, 7);
    fixture.Draw(c.board_number);
    const CellState state = ReadCell(fixture.board(), 12, 7);
    if (c.piece) {
      EXPECT_TRUE(state == CellState::kRed || state == CellState::kWhite) << c.board_number;
    } else {
      EXPECT_EQ(state, CellState::kEmpty) << c.board_number;
    }
  }
}

// Forty cells from the replayed draws; a column of 24 falls outside the board and leaves
// every pixel as it was.
TEST(ScatterBlockedCells, BlocksTheDrawnCellsAndNothingElse) {
  const RecordingHost clock = LayoutClock();
  const uint32_t state = FindState(clock, [](Random& random) {
    int twenty_fours = 0;
    for (int i = 0; i < 40; ++i) {
      twenty_fours += random.RandomDraw(24, 1) == 24;
      (void)random.RandomDraw(14, 1);
    }
    // Makes sure the case of a column outside the board really occurs in the run.
    return twenty_fours >= 2;
  });
  Replay replay(clock, state);
  std::string expected = EmptyPicture();
  std::vector<std::pair<int, int>> blocked;
  for (int i = 0; i < 40; ++i) {
    // Column first, then row, for each of the forty cells; swapping them would shift every later
    // draw.
    const int column = replay.random.RandomDraw(24, 1);
    const int row = replay.random.RandomDraw(14, 1);
    // Without this test a column of 24 would overwrite the newline that ends the row. The row is
    // drawn before the test, so a dropped cell still uses two draws.
    if (column <= kColumns) {
      expected[(row - 1) * 24 + column - 1] = '#';
      // A cell drawn twice is listed twice, which changes nothing in the picture or in the pixel
      // check.
      blocked.emplace_back(column, row);
    }
  }
  LayoutFixture fixture(state);
  ScatterBlockedCells(fixture.board(), fixture.machine.random);
  // Two readings for each of the forty cells, off-board ones included.
  EXPECT_EQ(fixture.host.clock_reads, 80);
  EXPECT_EQ(fixture.Picture(), expected);
  // The blocked interiors are the only pixels that changed.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int want = GridPixel(x, y);
      for (auto [column, row] : blocked) {
        // The interior starts one pixel inside the cell, so the grid lines around a blocked cell
        // must remain.
        const int left = 31 + 25 * (column - 1), top = 26 + 11 * (row - 1);
        if (x >= left && x < left + 23 && y >= top && y < top + 10) want = 0;
      }
      ASSERT_EQ(fixture.machine.screen.ReadPixel(x, y), want) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace kelvara
