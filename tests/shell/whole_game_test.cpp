// Whole games on the real program, headless: played from the player's side by clicks or keys
// to the result, another game or the farewell screen and the exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/auto_player.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

using test::AutoPlayer;
using test::FlowRun;
using test::FlowSettings;
using test::RunFlow;

// -1 in both fields means that no score line was found; ResultText then takes the equal values for
// a tie.
struct Score {
  int red = -1;
  int white = -1;
};

// Later matches overwrite earlier ones, so the final score line wins.
Score LastScore(const FlowRun& run) {
  Score score;
  for (const std::string& event : run.Events()) {
    Score read;
    // Both numbers must convert; reading into a fresh Score keeps a half-matched line from
    // spoiling the score kept so far.
    if (std::sscanf(event.c_str(), "print 2 5 \" YOU: %d     COMPUTER: %d \"", &read.red,
                    &read.white) == 2) {
      score = read;
    }
  }
  return score;
}

// Red is the player and white the computer, so 180 to 142 gives YOU WON BY 38.
std::string ResultText(Score score) {
  if (score.red > score.white) {
    return "print 14 33 \" YOU WON BY " + std::to_string(score.red - score.white) + "\"";
  }
  if (score.white > score.red) {
    return "print 14 33 \"  I WON BY " + std::to_string(score.white - score.red) + "\"";
  }
  return "print 14 35 \"IT'S A TIE!\"";
}

void ExpectEndsAtTheFarewell(const FlowRun& run) {
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> events = run.Events();
  // A failed ASSERT leaves only this helper, not the calling test; here it keeps back() from
  // reading an empty vector.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.back(), "exit 0");
  // An exit with status 0 is not enough: CheckEnding in the soak tests also accepts a trace whose
  // input ran out just before exit 0.
  EXPECT_FALSE(run.Has("end of script"));
  EXPECT_TRUE(run.Has("print 4 2 \"Thanks for playing Kelvara...\""));
  EXPECT_TRUE(run.Has("print 23 10 \" < Press Any Key For Dos >\""));
  EXPECT_TRUE(run.Has("mode text"));
}

class WholeGame : public testing::TestWithParam<bool> {};

TEST_P(WholeGame, RunsToTheResultAndTheFarewell) {
  const bool mouse = GetParam();
  AutoPlayer player;
  FlowSettings settings;
  settings.mouse = mouse;
  settings.at_input_wait = [&player](Game& game) { player(game); };
  // The script holds just the answers around the moves: h for the coin, n against another game, x
  // for the farewell screen's key.
  const FlowRun run = RunFlow("key h\nkey n\nkey x\n", settings);

  ExpectEndsAtTheFarewell(run);
  EXPECT_GT(player.moves, 10);
  EXPECT_EQ(run.Count("print 12 36 \"GAME OVER\""), 1);
  // The final count on the score line decides the result text.
  const Score score = LastScore(run);
  EXPECT_TRUE(run.Has(ResultText(score))) << score.red << " to " << score.white;
  EXPECT_TRUE(run.Has("tune"));
  EXPECT_TRUE(run.Has("print 13 31 \"ANOTHER GAME (Y/N) ?\""));
  EXPECT_EQ(run.Count("FLIP COIN?"), 1);
}

INSTANTIATE_TEST_SUITE_P(Input, WholeGame, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Clicks" : "Keys";
                         });

TEST(WholeGame, AScriptOfClicksReplaysTheSameGame) {
  AutoPlayer player;
  FlowSettings settings;
  settings.at_input_wait = [&player](Game& game) { player(game); };
  const FlowRun played = RunFlow("key t\nkey N\nkey enter\n", settings);
  ExpectEndsAtTheFarewell(played);

  // No at_input_wait here: the moves come from the player's script alone. Time and mouse stay at
  // the same defaults in both runs, so the traces can be compared whole.
  const FlowRun replayed = RunFlow(player.Script("t", "key N\nkey enter\n"));
  ExpectEndsAtTheFarewell(replayed);
  EXPECT_EQ(replayed.trace, played.trace);
  EXPECT_EQ(replayed.final_attributes, played.final_attributes);
}

TEST(WholeGame, AnsweringYStartsAnotherGameWithItsFlagsReset) {
  AutoPlayer player;
  FlowSettings settings;
  settings.time = "09:15:00";
  settings.at_input_wait = [&player](Game& game) { player(game); };
  // "x" at the question is ignored; "Y" starts the second game.
  const FlowRun run = RunFlow("key h\nkey x\nkey Y\nkey t\nkey n\nkey q\n", settings);

  ExpectEndsAtTheFarewell(run);
  EXPECT_EQ(run.Count("FLIP COIN?"), 2);
  EXPECT_EQ(run.Count("print 12 36 \"GAME OVER\""), 2);
  ASSERT_EQ(player.starts.size(), 2u);
  // Both games must start from the same values, so a flag left over from the first game fails
  // here.
  for (const test::StartFlags& flags : player.starts) {
    EXPECT_EQ(flags.TurnBannerCount, 0);
    EXPECT_EQ(flags.ComputerPassed, 0);
    EXPECT_EQ(flags.TakeBackAllowed, 0);
    EXPECT_EQ(flags.PlayerCanMove, 1);
    EXPECT_EQ(flags.SoundOn, 1);
    EXPECT_TRUE(flags.snapshot_empty);
  }
}

}  // namespace
}  // namespace kelvara
