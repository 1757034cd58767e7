// The option menu, the new-game and quit questions and the new-game path.
#include "commands/command_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/saved_game.h"
#include "rules/cursor_and_flips.h"
#include "support/command_fixture.h"
#include "support/flow_run.h"
#include "support/screen_text.h"

namespace kelvara {
namespace {

using test::CommandFixture;
using test::KeyFor;

// Pieces in all four corners and a block of four in the middle, so a menu or prompt that damages
// the board shows up wherever it does so.
constexpr std::string_view kPosition = R"(
  R.....................W
  .......................
  ....#..................
  .......WR..............
  .......RW..............
  .......................
  .......................
  .......................
  .........#.............
  .......................
  .......................
  .......................
  .......................
  W.....................R
)";

// A board in play: pieces, a message on the status line and the cursor box.
void SetTheScene(CommandFixture& f) {
  f.Draw(kPosition);
  // Text for the pixel comparisons to find again; the numbers are not a count of kPosition, which
  // has four pieces of each colour.
  f.game.PrintAt(2, 5, " YOU: 3     COMPUTER: 3 ");
  f.game.PrintAt(2, 40, "SOUND IS ON");
  DrawCursorBox(f.game, 4, 6, 12);
  // Last, so that the tests see only what the command under test prints and sounds.
  f.host.trace.clear();
}

TEST(OptionMenuTest, AnyKeyOnlyClosesTheMenuAndEveryPixelComesBack) {
  // Includes letters that are commands during a turn. With the menu open they must close it and do
  // nothing more.
  const std::pair<const char*, Key> keys[] = {
      {"N", KeyFor("n")}, {"S", KeyFor("S")},         {"Q", KeyFor("q")},
      {"T", KeyFor("t")}, {"space", KeyFor("space")}, {"right arrow", KeyFor("right")},
  };
  for (const auto& [name, key] : keys) {
    SCOPED_TRACE(name);
    CommandFixture f(2);
    SetTheScene(f);
    const std::vector<uint8_t> before = f.Pixels();
    // A copy, to prove that opening the menu leaves the take-back snapshot alone.
    const auto snapshot = f.game.snapshot.slots;
    bool menu_shown = false;
    // Runs when the game waits for a key, before one is delivered, which is the moment the menu is
    // on the screen. It samples two border pixels and three black ones inside, and checks that the
    // mouse pointer is hidden.
    f.host.at_input_wait = [&] {
      const Screen& screen = f.machine.screen;
      menu_shown = screen.ReadPixel(55, 36) == 3 && screen.ReadPixel(580, 168) == 3 &&
                   screen.ReadPixel(80, 47) == 0 && screen.ReadPixel(555, 157) == 0 &&
                   screen.ReadPixel(300, 100) == 0 && !f.machine.mouse.Visible();
    };
    f.host.inputs.push_back(test::Press(key));
    EXPECT_EQ(OptionMenu(f.game), std::nullopt);
    EXPECT_TRUE(menu_shown);
    EXPECT_EQ(test::FirstDifference(f.Pixels(), before), "");
    EXPECT_TRUE(f.host.inputs.empty());
    EXPECT_FALSE(f.machine.keyboard.HasKey());
    EXPECT_EQ(f.game.snapshot.slots, snapshot);
    EXPECT_EQ(f.game.SoundOn, 1);
    EXPECT_TRUE(f.machine.mouse.Visible());
    // Row 2 is the status line, where the commands print their answers.
    EXPECT_FALSE(f.host.Has("print 2 "));  // no command answered the key
  }
}

TEST(OptionMenuTest, ListsTheCommandsWithQuitUnderTheMiddle) {
  CommandFixture f;
  f.host.Type("x");
  OptionMenu(f.game);
  EXPECT_EQ(f.host.Output().front(), "bell");
  EXPECT_TRUE(f.host.Has("print 6 32 \" KEY OPTION MENU \""));
  EXPECT_TRUE(f.host.Has("print 18 26 \" ANY KEY TO RETURN TO GAME\""));
  const int quit = f.host.IndexOf("print 15 15 ");
  // Stops the test here, because IndexOf gives -1 for a missing line and that would be used as an
  // index below.
  ASSERT_GE(quit, 0);
  // The prefix is 13 characters long. Finding the text 19 further on puts its "<" at screen column
  // 15 + 19 = 34.
  EXPECT_EQ(f.host.Output()[quit].find("<Q>UIT GAME"), std::string("print 15 15 \"").size() + 19);
}

// The letters shown as "<X>" on a text of the screen.
std::set<char> BracketedLetters(const std::string& text) {
  std::set<char> letters;
  // Written as an addition because size() - 2 would wrap round for a text shorter than two
  // characters.
  for (std::size_t at = 0; at + 2 < text.size(); ++at) {
    if (text[at] == '<' && text[at + 2] == '>') letters.insert(text[at + 1]);
  }
  return letters;
}

std::set<char> CommandLetterSet() {
  // Held in a local so that both iterators come from the same string.
  const std::string letters = CommandLetters();
  return {letters.begin(), letters.end()};
}

// In a real game, the screen while the option menu is open names every command key as <X> and
// no other: the menu the keys of its lines, the top line the O of <O>PTIONS.
TEST(OptionMenuTest, TheScreenNamesEveryCommandKeyWhileTheMenuIsOpen) {
  std::string menu_screen;
  test::FlowSettings settings;
  settings.mouse = false;
  settings.at_input_wait = [&](Game& game) {
    const Screen& screen = game.machine.screen;
    // The hook runs at every wait for input, also during the coin toss, whose <H> and <T> must not
    // be collected. Only the first screen with the menu's title in place is kept.
    if (!menu_screen.empty() || test::ReadText(screen, 6, 32, 17) != " KEY OPTION MENU ") return;
    for (int row = 1; row <= kTextRows; ++row) {
      // The newline keeps a "<" at the end of one row from pairing with characters of the next.
      menu_screen += test::ReadText(screen, row, 1, kTextColumns) + "\n";
    }
  };
  // Tails for the toss, then O on the player's first turn (the script types each key only
  // when the game waits for one), any key to close the menu, and the quit.
  test::RunFlow("key t\nkey o\nkey x\nkey q\nkey y\nkey x\n", settings);
  ASSERT_FALSE(menu_screen.empty()) << "the option menu never opened";
  EXPECT_EQ(BracketedLetters(menu_screen), CommandLetterSet()) << menu_screen;
}

// The README's table of the keys during a turn names every command key, and no other.
TEST(CommandKeysTest, TheReadmesTableOfKeysNamesEveryCommandKey) {
  // If the file cannot be opened, no line is read and the empty set fails the comparison.
  std::ifstream in(KELVARA_SOURCE_DIR "/README.md");
  std::set<char> named;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    // Each heading decides anew, so the section ends at the next line that starts with "#".
    if (line.starts_with("#")) in_section = line == "### Keys during your turn";
    // Accepts a row such as "| **Q** |", with one letter at index 4. A key with a longer name does
    // not match and is passed over.
    if (in_section && line.starts_with("| **") && line.compare(5, 4, "** |") == 0) {
      named.insert(line[4]);
    }
  }
  EXPECT_EQ(named, CommandLetterSet());
}

// The page's words call a take-back and a load by the keys that run them.
TEST(CommandKeysTest, FindsTheLetterOfTheKeyThatRunsACommand) {
  EXPECT_EQ(CommandLetterOf(&TakeBack), 'T');
  EXPECT_EQ(CommandLetterOf(&LoadGame), 'L');
  // The plus sign turns the lambda into a plain function pointer. No key runs this function, so
  // the answer is 0.
  EXPECT_EQ(CommandLetterOf(+[](Game&) -> std::optional<State> { return std::nullopt; }), 0);
}

TEST(OptionMenuTest, KeysTypedBeforeItOpensDoNotCloseIt) {
  CommandFixture f;
  f.machine.keyboard.Push(KeyFor("n"));
  f.host.Type("x");
  OptionMenu(f.game);
  // The typed x must be used up, which shows that the menu waited for a new key and did not take
  // the n.
  EXPECT_TRUE(f.host.inputs.empty());
}

TEST(OptionMenuTest, OpensSilentlyWithoutSound) {
  CommandFixture f;
  f.game.SoundOn = 0;
  f.host.Type("x");
  OptionMenu(f.game);
  EXPECT_FALSE(f.host.Has("bell"));
}

TEST(StartOverTest, OnlyYOrNAnswersAndNChangesNothing) {
  struct Case {
    std::vector<const char*> answers;  // key names
    State next;
  };
  // The last answer in each list decides; the ones before it must be ignored while the question
  // stays open.
  for (const Case& c :
       {Case{{"n"}, State::kPlayerTurn}, Case{{"x", "N"}, State::kPlayerTurn},
        Case{{"y"}, State::kNewGame}, Case{{"enter", "q", "space", "Y"}, State::kNewGame}}) {
    SCOPED_TRACE(c.answers.back());
    CommandFixture f;
    SetTheScene(f);
    TakeSnapshot(f.game.board, f.game.snapshot);
    f.game.TakeBackAllowed = 1;
    // From pixel row 24 down, which leaves out the status line that the question itself changes.
    const std::vector<uint8_t> board = f.Pixels(24);
    for (const char* answer : c.answers) f.host.inputs.push_back(test::Press(answer));
    EXPECT_EQ(StartOver(f.game), c.next);
    EXPECT_TRUE(f.host.inputs.empty());
    EXPECT_EQ(f.host.Output().front(), "print 2 46 \"START OVER (Y/N)?\"");
    EXPECT_EQ(f.game.TakeBackAllowed, 1);
    // StartOver only chooses the next state. Clearing the snapshot is left to NewGame.
    EXPECT_FALSE(f.game.snapshot.slots[1].empty());
    EXPECT_EQ(test::FirstDifference(f.Pixels(24), board), "");
    if (c.next == State::kPlayerTurn) {
      // Thirty blanks from column 40 reach column 69, enough to cover the question at 46 to 62 and
      // the sound message at 40.
      EXPECT_EQ(f.host.Output().back(), "print 2 40 \"" + std::string(30, ' ') + "\"");
    } else {
      EXPECT_EQ(f.host.Output().size(), 1u);
    }
  }
}

TEST(QuitCommandTest, AsksWithAToneOnlyWhileSoundIsOn) {
  for (int16_t sound : {1, 0}) {
    SCOPED_TRACE(sound);
    CommandFixture f;
    f.game.SoundOn = sound;
    f.host.Type("Y");
    EXPECT_EQ(QuitCommand(f.game), State::kFarewell);
    EXPECT_EQ(f.host.Output().front(), "print 2 40 \"DO YOUR WANT TO QUIT (Y/N) ?\"");
    EXPECT_EQ(f.host.Has("tone 300 0.4"), sound != 0);
  }
}

TEST(QuitCommandTest, NBlanksThePromptAndDropsWaitingKeys) {
  CommandFixture f;
  // The hook queues n and q before the host delivers the typed x. The n answers the question, and
  // both q and x must be gone afterwards.
  f.host.at_input_wait = [&] {
    f.machine.keyboard.Push(KeyFor("n"));
    f.machine.keyboard.Push(KeyFor("q"));
  };
  f.host.Type("x");
  EXPECT_EQ(QuitCommand(f.game), State::kPlayerTurn);
  EXPECT_FALSE(f.machine.keyboard.HasKey());
  EXPECT_EQ(f.host.Output().back(), "print 2 40 \"" + std::string(38, ' ') + "\"");
}

TEST(NewGameTest, ClearsTheGameButKeepsTheSoundSetting) {
  CommandFixture f(2);
  SetTheScene(f);
  TakeSnapshot(f.game.board, f.game.snapshot);
  // Zero differs from the 1 that ProgramStart sets, so a reset to the starting value would be
  // noticed.
  f.game.SoundOn = 0;
  f.game.PlayerCanMove = 1;
  f.game.ComputerPassed = 1;
  f.game.TurnBannerCount = 1;
  f.game.SidePairCount = 2;
  f.game.key_cursor = {4, 6, true, 9};

  EXPECT_EQ(NewGame(f.game), State::kGameStart);
  EXPECT_EQ(f.game.SoundOn, 0);
  // Must survive because a new game goes on to kGameStart and never passes through ProgramStart,
  // where the mouse is detected.
  EXPECT_EQ(f.game.MousePresent, 2);
  EXPECT_EQ(f.game.PlayerCanMove, 0);
  EXPECT_EQ(f.game.ComputerPassed, 0);
  EXPECT_EQ(f.game.TurnBannerCount, 0);
  EXPECT_EQ(f.game.SidePairCount, 0);
  for (const std::string& slot : f.game.snapshot.slots) EXPECT_TRUE(slot.empty());
  std::string empty_board;
  for (int row = 1; row <= 14; ++row) empty_board += std::string(23, '.') + "\n";
  EXPECT_EQ(f.Picture(), empty_board);
  EXPECT_EQ(f.machine.screen.ReadPixel(60, 12), 0);  // the score line is gone
  EXPECT_EQ(f.game.key_cursor.column, 1);
  EXPECT_EQ(f.game.key_cursor.row, 1);
  EXPECT_FALSE(f.game.key_cursor.box_drawn);
  EXPECT_FALSE(f.machine.mouse.Visible());
  // The upper left corner of cell (1, 1), the same cell the key cursor returns to.
  EXPECT_EQ(f.machine.mouse.MouseGetPosition().x, 30);
  EXPECT_EQ(f.machine.mouse.MouseGetPosition().y, 25);
}

}  // namespace
}  // namespace kelvara
