// The mouse pointer in the games after the first: visible whenever the player's turn waits.
#include <gtest/gtest.h>

#include <vector>

#include "support/auto_player.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

using test::FlowSettings;
using test::RunFlow;

// Visibility of the pointer at every wait of the player's turn: its cursor is marked drawn
// and Red has a move (the game over's question and the farewell leave Red none).
struct PointerWatch {
  std::vector<bool> at_player_waits;
  void operator()(const Game& game) {
    if (game.key_cursor.box_drawn && test::BestRedMove(game.board)) {
      at_player_waits.push_back(game.machine.mouse.Visible());
    }
  }
};

TEST(NewGamePointer, IsVisibleInTheFirstTurnAfterStartOver) {
  PointerWatch watch;
  FlowSettings settings;
  settings.at_input_wait = [&watch](Game& game) { watch(game); };
  // Coin, then N and Y at the first turn, the second coin, then the second game's first turn.
  RunFlow("key h\nkey n\nkey y\nkey h\n", settings);
  ASSERT_EQ(watch.at_player_waits.size(), 3u);  // first turn, the question, the new first turn
  EXPECT_TRUE(watch.at_player_waits.front());
  EXPECT_TRUE(watch.at_player_waits.back());
}

TEST(NewGamePointer, IsVisibleThroughoutAGameStartedFromTheGameOver) {
  test::AutoPlayer player;
  PointerWatch watch;
  FlowSettings settings;
  settings.time = "09:15:00";
  settings.at_input_wait = [&](Game& game) {
    watch(game);
    player(game);
  };
  const test::FlowRun run = RunFlow("key h\nkey y\nkey t\nkey n\nkey q\n", settings);
  EXPECT_EQ(run.Count("FLIP COIN?"), 2);
  ASSERT_FALSE(watch.at_player_waits.empty());
  for (std::size_t i = 0; i < watch.at_player_waits.size(); ++i) {
    EXPECT_TRUE(watch.at_player_waits[i]) << "player's wait " << i;
  }
}

}  // namespace
}  // namespace kelvara
