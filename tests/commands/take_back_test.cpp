// T: the board of before the player's last placement, drawn back column by column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/saved_game.h"
#include "support/command_fixture.h"

namespace kelvara {
namespace {

using test::CommandFixture;

// Holds two W and two R, so the restored count line reads 2 and 2; the board after the reply has
// three W and four R.
constexpr std::string_view kBeforeTheMove = R"(
  .......................
  .......................
  .......................
  .......WR..............
  .......RW..............
  .......................
  .......................
  .......................
  .......................
  .......................
  .........#.............
  .......................
  .......................
  .......................
)";

// The player took two and the computer took back one and added its own.
constexpr std::string_view kAfterTheReply = R"(
  .......................
  .......................
  .......................
  .......WRW.............
  .......RRW.............
  .......R...............
  .......................
  .......................
  .......................
  .......................
  .........#.............
  .......................
  .......................
  .......................
)";

// Leaves the snapshot one move behind the board: the earlier position is drawn, kept as a picture
// and snapshotted before the later one is drawn over it. A snapshot taken after the second Draw
// would leave TakeBack nothing to change.
struct TakeBackFixture : CommandFixture {
  explicit TakeBackFixture(int mouse_buttons = 0) : CommandFixture(mouse_buttons) {
    Draw(kBeforeTheMove);
    before = Picture();
    TakeSnapshot(game.board, game.snapshot);
    Draw(kAfterTheReply);
    game.TakeBackAllowed = 1;
  }
  std::string before;
};

TEST(TakeBackTest, RestoresTheBoardOfBeforeTheMoveAndItsCounts) {
  TakeBackFixture f;
  EXPECT_EQ(TakeBack(f.game), std::nullopt);
  EXPECT_EQ(f.Picture(), f.before);
  EXPECT_TRUE(f.host.Has("print 2 5 \" YOU: 2     COMPUTER: 2 \""));
  // One tone for each of the 23 columns, including those that are the same on both boards.
  EXPECT_EQ(f.host.Count("tone 100 0.2"), 23);
  EXPECT_EQ(f.host.Output().back(), "tone 200 0.5");
  EXPECT_EQ(f.game.TakeBackAllowed, 1);

  // Every T draws the same snapshot again.
  f.Draw(kAfterTheReply);
  TakeBack(f.game);
  EXPECT_EQ(f.Picture(), f.before);
}

TEST(TakeBackTest, DrawsOneColumnATick) {
  TakeBackFixture f;
  int tick = 0;
  std::vector<std::string> faults;
  // By tick n, columns 1 to n must be restored. The R at column 8, row 6 and the W at column 10,
  // row 4 stand on the later board only, so at tick 9 the first is gone and the second is still
  // there.
  f.host.at_tick = [&] {
    ++tick;
    // Ticks past the last column are still counted, so an extra wait fails the check for 23 below.
    if (tick > 23) return;
    // Columns 8 and 9 differ between the two boards; column 10 too.
    const CellState drawn = ReadCell(f.game.board, 8, 6);
    const CellState waiting = ReadCell(f.game.board, 10, 4);
    if ((tick >= 8) != (drawn == CellState::kEmpty))
      faults.push_back("column 8 at " + std::to_string(tick));
    if ((tick >= 10) != (waiting == CellState::kEmpty))
      faults.push_back("column 10 at " + std::to_string(tick));
  };
  TakeBack(f.game);
  EXPECT_EQ(tick, 23);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(TakeBackTest, ThePointerWalksUnderTheBoardAndComesBackToTheTopLeftCell) {
  TakeBackFixture f(2);
  std::vector<Point> walk;
  f.host.at_tick = [&] {
    EXPECT_TRUE(f.machine.mouse.Visible());
    walk.push_back(f.machine.mouse.MouseGetPosition());
  };
  TakeBack(f.game);
  // Ends the test if ticks are missing, since walk[column - 1] would then read past the end.
  ASSERT_EQ(walk.size(), 23u);
  for (int column = 1; column <= 23; ++column) {
    EXPECT_EQ(walk[column - 1].x, f.game.board.ColumnX[column] + 5) << column;
    EXPECT_EQ(walk[column - 1].y, 183) << column;
  }
  const Mouse& mouse = f.machine.mouse;
  EXPECT_TRUE(mouse.Visible());
  EXPECT_EQ(mouse.Level(), 0);
  EXPECT_EQ(mouse.MouseGetPosition().x, 31);
  EXPECT_EQ(mouse.MouseGetPosition().y, 25);
  EXPECT_EQ(mouse.XMin(), 29);
  EXPECT_EQ(mouse.YMax(), 188);
}

TEST(TakeBackTest, WithoutSoundKeepsEveryWaitAndPlaysNothing) {
  TakeBackFixture loud;
  TakeBack(loud.game);
  TakeBackFixture quiet;
  quiet.game.SoundOn = 0;
  TakeBack(quiet.game);
  // Equal ticks show that the waits do not depend on the tones; the lower bound rules out two runs
  // that both skip them.
  EXPECT_EQ(quiet.host.ticks, loud.host.ticks);
  EXPECT_GE(quiet.host.ticks, 23u);
  EXPECT_FALSE(quiet.host.Has("tone"));
  EXPECT_EQ(quiet.Picture(), quiet.before);
}

}  // namespace
}  // namespace kelvara
