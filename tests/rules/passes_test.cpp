// The passes and the game over on drawn positions: their messages and waits, what follows
// them, both passes in a row, a board filled by the last move, and the three results.
#include "rules/passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/headless/trace.h"
#include "rules/player_turn.h"
#include "shell/state_loop.h"
#include "support/state_run.h"

namespace kelvara {
namespace {

using test::Click;
using test::Press;
using test::StateFixture;

// Both messages are 36 characters long, so the 38 blanks that the tests expect at the same
// position afterwards cover either one completely.
constexpr std::string_view kPlayerMessage = " YOU CANNOT MAKE A MOVE   I GO AGAIN";
constexpr std::string_view kComputerMessage = " I CANNOT MAKE A MOVE   YOU GO AGAIN";

// Columns and rows count from 1, as on the board. The letter goes into the picture unchanged: 'R'
// for Red, 'W' for White, '.' for an empty cell.
struct Put {
  int column;
  int row;
  char letter;
};

// A board of one letter with a few cells set.
std::string Filled(char fill, std::initializer_list<Put> cells) {
  std::string picture;
  // Each row ends in a newline, which makes one row kColumns + 1 = 24 characters long in the
  // string.
  for (int row = 1; row <= kRows; ++row) picture += std::string(kColumns, fill) + '\n';
  for (const Put& cell : cells) {
    // The step from row to row must include the newline: {5, 5} lands at 4 * 24 + 4 = 100. The
    // index is not checked, so cells have to lie within the board; if a cell is listed twice, the
    // later letter stands.
    picture[(cell.row - 1) * (kColumns + 1) + cell.column - 1] = cell.letter;
  }
  return picture;
}

// The states met from `state` on, up to the game over or the end of the scripted input.
std::vector<State> RunUntilGameOver(StateFixture& f, State state) {
  // The starting state is the first entry and the final state is recorded without being run, so a
  // list ending in kGameOver contains no output from GameOver itself.
  std::vector<State> states{state};
  // The limit of 20 states stops two passes that keep handing the turn to each other; the caller's
  // comparison then fails instead of the test hanging.
  while (state != State::kGameOver && state != State::kEnd && states.size() < 20) {
    try {
      state = RunState(f.game, state);
    } catch (const ProgramEnd&) {
      // ProgramEnd leaves RunState without a next state, so kEnd is put in its place and closes
      // the list.
      state = State::kEnd;
    }
    states.push_back(state);
  }
  return states;
}

TEST(PlayerPass, AnnouncesItselfThenTheComputersTurn) {
  StateFixture f;
  f.Draw(Filled('.', {{5, 5, 'W'}}));
  // PlayerPass is run on its own here, so the flag that a preceding turn would have left is set by
  // hand.
  f.game.PlayerCanMove = 0;
  EXPECT_EQ(f.Run(&PlayerPass), State::kComputerTurn);
  const std::vector<std::string> output = f.host.Output();
  ASSERT_GE(output.size(), 3u);
  EXPECT_EQ(output[0], "bell");
  EXPECT_EQ(output[1], PrintEvent(2, 40, kPlayerMessage));
  EXPECT_EQ(output[2], PrintEvent(2, 40, std::string(38, ' ')));
  // The message stands for 54 ticks before it is blanked: three seconds at 18 ticks each, the same
  // rate as the 72 ticks for four seconds in the game over test.
  EXPECT_EQ(f.host.TickOf(PrintEvent(2, 40, std::string(38, ' '))), 54u);
  EXPECT_TRUE(f.host.Has(PrintEvent(2, 5, " YOU: 0     COMPUTER: 1 ")));
  // The player cannot move, so the count stands and the banner names the computer.
  EXPECT_TRUE(f.host.Has(PrintEvent(13, 39, " MY ")));
  EXPECT_EQ(f.game.TurnBannerCount, 0);
}

TEST(ComputerPass, HandsBackToThePlayerWithoutATurnChange) {
  StateFixture f(/*mouse=*/true);
  // Red can capture (2, 3) from (3, 3).
  f.Draw(Filled('.', {{1, 3, 'R'}, {2, 3, 'W'}}));
  // Hiding the pointer first gives the later Visible() check its meaning: the pass itself has to
  // bring the pointer back.
  f.machine.mouse.MouseHide();
  EXPECT_EQ(f.Run(&ComputerPass), State::kPlayerTurn);
  // The whole output is compared, not just searched, which also proves that no score line and no
  // turn banner is printed on this path.
  EXPECT_EQ(f.host.Output(), (std::vector<std::string>{"bell", PrintEvent(2, 40, kComputerMessage),
                                                       PrintEvent(2, 40, std::string(38, ' '))}));
  EXPECT_EQ(f.host.ticks, 54u);
  EXPECT_EQ(f.game.ComputerPassed, 1);
  EXPECT_EQ(f.game.PlayerCanMove, 1);
  // Just above and left of the first cell, held inside the pointer's limits.
  EXPECT_TRUE(f.machine.mouse.Visible());
  EXPECT_EQ(f.machine.mouse.MouseGetPosition().x, 29);
  EXPECT_EQ(f.machine.mouse.MouseGetPosition().y, 25);
}

TEST(ComputerPass, EndsTheGameWhenThePlayerCannotMoveEither) {
  StateFixture f;
  // Without any White on the board Red has nothing to capture, so the pass finds PlayerCanMove to
  // be 0 and ends the game rather than handing over the turn.
  f.Draw(Filled('.', {{1, 3, 'R'}, {2, 3, 'R'}}));
  EXPECT_EQ(f.Run(&ComputerPass), State::kGameOver);
  EXPECT_EQ(f.game.PlayerCanMove, 0);
}

TEST(Passes, AfterTheComputersMoveNeitherSideCanMoveBothPassInTurn) {
  StateFixture f;
  // White takes (5, 5) from (4, 5); then no Red is left to move or to capture.
  f.Draw(Filled('.', {{5, 5, 'R'}, {6, 5, 'W'}}));
  // White's capture leaves (4, 5) to (6, 5) all White. PlayerPass still hands over to the
  // computer, whose second turn finds no move, and only ComputerPass then ends the game.
  EXPECT_EQ(RunUntilGameOver(f, State::kComputerTurn),
            (std::vector<State>{State::kComputerTurn, State::kPlayerPass, State::kComputerTurn,
                                State::kComputerPass, State::kGameOver}));
  // Both searches run over this one copy, because iterators can only be compared when they come
  // from the same vector.
  const std::vector<std::string> output = f.host.Output();
  const auto player = std::find(output.begin(), output.end(), PrintEvent(2, 40, kPlayerMessage));
  const auto computer =
      std::find(output.begin(), output.end(), PrintEvent(2, 40, kComputerMessage));
  // These must be assertions: if a message were missing, its iterator would be end() and the order
  // check below would mean nothing.
  ASSERT_NE(player, output.end());
  ASSERT_NE(computer, output.end());
  EXPECT_LT(player, computer);
}

TEST(Passes, WhenTheComputerIsFirstWithoutAMoveOnlyItsPassIsShown) {
  StateFixture f;
  f.Draw(Filled('.', {{5, 5, 'R'}, {6, 5, 'R'}}));
  // ComputerPass works out for itself whether the player can move, so the game ends from there and
  // PlayerPass is never entered.
  EXPECT_EQ(RunUntilGameOver(f, State::kComputerTurn),
            (std::vector<State>{State::kComputerTurn, State::kComputerPass, State::kGameOver}));
  EXPECT_TRUE(f.host.Has(PrintEvent(2, 40, kComputerMessage)));
  EXPECT_FALSE(f.host.Has(PrintEvent(2, 40, kPlayerMessage)));
}

TEST(Passes, AfterAComputersPassThePlayersMoveIsAnnouncedAsTheComputers) {
  StateFixture f(/*mouse=*/true);
  // White cannot capture; Red takes (2, 3) from (3, 3); then White cannot move again.
  f.Draw(Filled('.', {{1, 3, 'R'}, {2, 3, 'W'}}));
  // The click is queued before the run starts and has to last through the computer's turn and pass
  // until PlayerTurn takes it.
  f.host.inputs.push_back(Click(f.CentreX(3), f.CentreY(3)));
  EXPECT_EQ(RunUntilGameOver(f, State::kComputerTurn),
            (std::vector<State>{State::kComputerTurn, State::kComputerPass, State::kPlayerTurn,
                                State::kComputerTurn, State::kComputerPass, State::kGameOver}));
  // The player's turn came without a score line or banner; the move's banner reads " MY ".
  EXPECT_EQ(f.host.Lines("print 13 39"), (std::vector<std::string>{PrintEvent(13, 39, " MY ")}));
  // RunUntilGameOver stops before running GameOver, so neither of these two score lines is the one
  // printed with the final result.
  EXPECT_EQ(f.host.Count("print 2 5"), 2);
  EXPECT_EQ(f.game.TurnBannerCount, 0);
}

TEST(Passes, APlayersMoveThatFillsTheBoardGoesStraightToTheGameOver) {
  StateFixture f(/*mouse=*/true);
  // Red on (1, 1) closes the White on (2, 1) against the Red on (3, 1). That makes all 23 * 14 =
  // 322 cells Red.
  f.Draw(Filled('R', {{1, 1, '.'}, {2, 1, 'W'}}));
  f.host.inputs.push_back(Click(f.CentreX(1), f.CentreY(1)));
  EXPECT_EQ(f.Run(&PlayerTurn), State::kGameOver);
  EXPECT_TRUE(f.host.Has(PrintEvent(2, 5, " YOU: 322     COMPUTER: 0 ")));
  // Has accepts part of an output line, so this rules out a banner with any text. The tone below
  // is the one that accompanies a turn change, which must not happen either.
  EXPECT_FALSE(f.host.Has("print 13 39"));
  EXPECT_FALSE(f.host.Has("tone 200 0.5"));
  EXPECT_EQ(f.game.TakeBackAllowed, 0);
}

TEST(Passes, AComputersMoveThatFillsTheBoardShowsThePlayersPassFirst) {
  StateFixture f;
  f.Draw(Filled('W', {{1, 1, '.'}, {2, 1, 'R'}}));
  // White fills (1, 1) and flips (2, 1), which leaves no empty cell. Unlike the player's filling
  // move, this one goes through PlayerPass, which then leads to the game over instead of back to
  // the computer.
  EXPECT_EQ(RunUntilGameOver(f, State::kComputerTurn),
            (std::vector<State>{State::kComputerTurn, State::kPlayerPass, State::kGameOver}));
  EXPECT_TRUE(f.host.Has(PrintEvent(2, 40, kPlayerMessage)));
  EXPECT_TRUE(f.host.Has(PrintEvent(2, 5, " YOU: 0     COMPUTER: 322 ")));
  EXPECT_FALSE(f.host.Has("print 13 39"));
}

// The score is only the text expected at (2, 5), while text holds a complete print event with its
// position, since the tie line starts in a different column. The name becomes the suffix of the
// test's name.
struct Result {
  const char* name;
  std::string picture;
  std::string score;
  std::string text;
  int16_t sound;
  const char* answer;
  State next;
};

class GameOverResult : public testing::TestWithParam<Result> {};

TEST_P(GameOverResult, ShowsThePanelAndAsksForAnotherGame) {
  const Result& c = GetParam();
  StateFixture f;
  f.Draw(c.picture);
  f.game.SoundOn = c.sound;
  // Neither "x" nor "space" may decide the question. The empty queue checked after the run shows
  // that the answer key was reached and taken.
  f.host.inputs = {Press("x"), Press("space"), Press(c.answer)};
  EXPECT_EQ(f.Run(&GameOver), c.next);
  EXPECT_TRUE(f.host.inputs.empty());
  EXPECT_TRUE(f.host.Has(PrintEvent(2, 5, c.score)));
  // Tick 0 means that the heading appears before any waiting.
  EXPECT_EQ(f.host.TickOf(PrintEvent(12, 36, "GAME OVER")), 0u);
  EXPECT_TRUE(f.host.Has(c.text));
  // Four seconds on the result, then the question over the emptied panel.
  EXPECT_EQ(f.host.TickOf(PrintEvent(13, 31, "ANOTHER GAME (Y/N) ?")), 72u);
  // Comparing with the sound setting tests both directions: the tune and the tone must be there
  // with sound on and absent with it off.
  EXPECT_EQ(f.host.Has("tune"), c.sound != 0);
  EXPECT_EQ(f.host.Has("tone 500 0.5"), c.sound != 0);
  const Board& board = f.game.board;
  // Colour 10 is expected close to the panel's top left corner. The two points of colour 0 lie
  // further in, near opposite corners, so the emptied area has to reach across the whole panel.
  EXPECT_EQ(f.machine.screen.ReadPixel(board.ColumnX[8] + 4, board.RowY[6] + 4), 10);
  EXPECT_EQ(f.machine.screen.ReadPixel(board.ColumnX[8] + 7, board.RowY[6] + 6), 0);
  EXPECT_EQ(f.machine.screen.ReadPixel(board.ColumnX[17] - 6, board.RowY[10] - 5), 0);
}

// The margins are 5 - 2 = 3 and 319 - 2 = 317, where 319 is the 322 cells less two Red and one
// empty. In the tie Red could still capture (2, 2) from (3, 3); GameOver only counts pieces and
// does not look for moves. The answers cover both cases of the letter.
INSTANTIATE_TEST_SUITE_P(
    Texts, GameOverResult,
    testing::Values(Result{"PlayerWins",
                           Filled('.', {{1, 1, 'R'},
                                        {2, 1, 'R'},
                                        {3, 1, 'R'},
                                        {4, 1, 'R'},
                                        {5, 1, 'R'},
                                        {9, 9, 'W'},
                                        {9, 10, 'W'}}),
                           " YOU: 5     COMPUTER: 2 ", PrintEvent(14, 33, " YOU WON BY 3"), 1, "y",
                           State::kNewGame},
                    Result{"ComputerWins", Filled('W', {{1, 1, 'R'}, {2, 1, 'R'}, {3, 1, '.'}}),
                           " YOU: 2     COMPUTER: 319 ", PrintEvent(14, 33, "  I WON BY 317"), 1,
                           "N", State::kFarewell},
                    Result{"Tie", Filled('.', {{1, 1, 'R'}, {2, 2, 'W'}}),
                           " YOU: 1     COMPUTER: 1 ", PrintEvent(14, 35, "IT'S A TIE!"), 0, "n",
                           State::kFarewell}),
    [](const testing::TestParamInfo<Result>& info) { return info.param.name; });

TEST(GameOver, WithAMouseThePointerIsHiddenOnTheFirstCell) {
  StateFixture f(/*mouse=*/true);
  f.Draw(Filled('.', {{1, 1, 'R'}}));
  f.host.inputs = {Press("n")};
  EXPECT_EQ(f.Run(&GameOver), State::kFarewell);
  EXPECT_FALSE(f.machine.mouse.Visible());
  // This is one pixel to the right of where ComputerPass leaves the pointer, and here it stays
  // hidden.
  EXPECT_EQ(f.machine.mouse.MouseGetPosition().x, 30);
  EXPECT_EQ(f.machine.mouse.MouseGetPosition().y, 25);
}

}  // namespace
}  // namespace kelvara
