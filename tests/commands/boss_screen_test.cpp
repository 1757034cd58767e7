// B: the imitation prompt in the text mode, and the game back exactly as it was.
#include "commands/boss_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "rules/cursor_and_flips.h"
#include "support/command_fixture.h"

namespace kelvara {
namespace {

using test::CommandFixture;
using test::KeyFor;

// Fourteen rows of 23 letters, one letter per cell: W and R are pieces, # is a blocked cell and a
// dot is an empty one.
constexpr std::string_view kPosition = R"(
  .......................
  ..R....................
  ....#..................
  .......WR..............
  .......RW..............
  .......................
  .......................
  ..............W........
  .........#.............
  .......................
  .......................
  .......................
  .......................
  W.....................R
)";

TEST(BossScreenTest, ShowsThePromptAndBringsBackEveryPixel) {
  // B and Q are command keys in play. Here they must end the screen like any other key and do
  // nothing more.
  const std::pair<const char*, Key> keys[] = {
      {"a letter", KeyFor("x")},     {"B", KeyFor("b")},   {"Q", KeyFor("Q")},
      {"an arrow", KeyFor("right")}, {"F1", KeyFor("f1")},
  };
  for (const auto& [name, key] : keys) {
    SCOPED_TRACE(name);
    CommandFixture f;
    f.Draw(kPosition);
    f.game.PrintAt(2, 5, " YOU: 4     COMPUTER: 3 ");
    f.game.PrintAt(2, 40, "GAME SAVED...");
    DrawCursorBox(f.game, 3, 2, 12);
    // Taken after the score, the message and the cursor box are drawn, so the comparison at the
    // end covers the status line and the box as well as the cells.
    const std::vector<uint8_t> before = f.Pixels();
    bool prompt_shown = false;
    // The prompt exists only while the command waits, so this hook inspects it then and leaves the
    // verdict in a bool that is asserted after the return.
    f.host.at_input_wait = [&] {
      const Screen& screen = f.machine.screen;
      const TextCell& underscore = screen.Cell(2, 4);
      prompt_shown = screen.Mode() == ScreenMode::kText && screen.Cell(2, 1).character == 'C' &&
                     screen.Cell(2, 2).character == ':' && screen.Cell(2, 3).character == '\\' &&
                     screen.Cell(2, 3).foreground == 7 && screen.Cell(2, 3).background == 0 &&
                     underscore.character == '_' && underscore.foreground == 23 &&
                     screen.Cell(1, 1).character == ' ' && screen.Cell(2, 5).character == ' ' &&
                     screen.CursorRow() == 3 && screen.CursorColumn() == 1;
    };
    f.host.inputs.push_back(test::Press(key));
    EXPECT_EQ(BossScreen(f.game), std::nullopt);
    EXPECT_TRUE(prompt_shown);
    EXPECT_TRUE(f.host.inputs.empty());
    // Had the closing key stayed in the buffer, the player's turn would read it next, and Q or B
    // would run as a command.
    EXPECT_FALSE(f.machine.keyboard.HasKey());
    const Screen& screen = f.machine.screen;
    EXPECT_EQ(screen.Mode(), ScreenMode::kGraphics);
    EXPECT_EQ(screen.Foreground(), 13);
    EXPECT_EQ(screen.Palette0(), 1);
    EXPECT_EQ(test::FirstDifference(f.Pixels(), before), "");
  }
}

TEST(BossScreenTest, KeysTypedBeforeItDoNotEndIt) {
  CommandFixture f;
  // Two keys already wait in the buffer and z comes only when the command waits. Had x or y closed
  // the screen, z would still be in the queue below.
  f.machine.keyboard.Push(KeyFor("x"));
  f.machine.keyboard.Push(KeyFor("y"));
  f.host.Type("z");
  BossScreen(f.game);
  EXPECT_TRUE(f.host.inputs.empty());
}

TEST(BossScreenTest, ThePointerComesBackConfinedToTheBoardOnTheTopLeftCell) {
  CommandFixture f(2);
  // Moves the pointer well away from the top left cell, so that the position (30, 25) found
  // afterwards can only have been set by the command.
  f.machine.mouse.MouseSetPosition(400, 150);
  bool hidden = false;
  f.host.at_input_wait = [&] { hidden = !f.machine.mouse.Visible(); };
  f.host.Type("x");
  BossScreen(f.game);
  const Mouse& mouse = f.machine.mouse;
  EXPECT_TRUE(hidden);
  EXPECT_EQ(mouse.Level(), 0);
  EXPECT_EQ(mouse.MouseGetPosition().x, 30);
  EXPECT_EQ(mouse.MouseGetPosition().y, 25);
  EXPECT_EQ(mouse.XMin(), 29);
  EXPECT_EQ(mouse.XMax(), 600);
  EXPECT_EQ(mouse.YMin(), 25);
  EXPECT_EQ(mouse.YMax(), 188);
}

}  // namespace
}  // namespace kelvara
