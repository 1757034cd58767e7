// The soak's watch must see the faults it stands guard against, or a green soak proves nothing.
#include "soak/session_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "support/flow_run.h"

namespace kelvara::soak {
namespace {

// States that called one another instead of returning: every level sinks the stack by 4 KiB.
void WatchFromDeeper(SessionWatch& watch, Game& game, int levels) {
  // The volatile store keeps the block from being optimised away, and alloca memory stays taken
  // until this call returns, so the blocks of nested calls add up. With levels 0 one block is held
  // while the watch runs, with 32 there are 33: at least 32 * 4096 = 131072 bytes more.
  volatile char* pad = static_cast<char*>(__builtin_alloca(4096));
  pad[0] = 0;
  if (levels == 0) {
    watch.AtInputWait(game);
  } else {
    WatchFromDeeper(watch, game, levels - 1);
  }
}

// Plays the coin toss into the player's turn and spoils the game there, before the watch.
std::string FaultAfter(const std::function<void(Game&)>& spoil, int levels_deeper = 0) {
  SessionWatch watch;
  int waits = 0;
  test::FlowSettings settings;
  settings.at_input_wait = [&](Game& game) {
    // The first wait is the coin prompt, which the watch sees unspoiled and at the base depth; the
    // second is the player's turn. The spoiling has to come before the watch is called, or this
    // wait would still look sound.
    if (++waits == 2) spoil(game);
    WatchFromDeeper(watch, game, waits == 2 ? levels_deeper : 0);
  };
  const test::FlowRun run = test::RunFlow("key h\nkey x\nkey x\n", settings);
  // A fault must also end the run with its own status, so every test here checks that besides the
  // text it looks for.
  EXPECT_EQ(run.status, watch.Fault().empty() ? 0 : kFaultStatus);
  return watch.Fault();
}

void PlaceOnFirstEmptyCell(Game& game, Tile tile) {
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      if (ReadCell(game.board, column, row) == CellState::kEmpty) {
        PlaceTile(game.board, tile, column, row);
        return;
      }
    }
  }
}

TEST(SessionWatch, SeesAnUntouchedGameAsSound) {
  EXPECT_EQ(FaultAfter([](Game&) {}), "");
}

TEST(SessionWatch, SeesAPieceTheScoreLineDoesNotCount) {
  EXPECT_NE(FaultAfter([](Game& game) {
              PlaceOnFirstEmptyCell(game, Tile::kWhitePiece);
            }).find("score line"),
            std::string::npos);
}

TEST(SessionWatch, SeesACellOfNoState) {
  const std::string fault = FaultAfter([](Game& game) {
    // Both corners are the same point, so a single spot inside the cell is spoiled. The expected
    // text names the column before the row.
    const Board& board = game.board;
    game.machine.screen.FillBox(board.ColumnX[5] + 1, board.RowY[9] + 1, board.ColumnX[5] + 1,
                                board.RowY[9] + 1, 7);
  });
  EXPECT_NE(fault.find("cell (5, 9) reads colour 7"), std::string::npos) << fault;
}

TEST(SessionWatch, SeesTheStackSink) {
  EXPECT_NE(FaultAfter([](Game&) {}, 32).find("stack"), std::string::npos);
}

TEST(SessionWatch, TellsHowARunEnded) {
  const std::vector<std::string> farewell = {"print 4 2 \"Thanks for playing Kelvara...\"",
                                             "print 23 10 \" < Press Any Key For Dos >\"",
                                             "key 120 45",
                                             "mode text",
                                             "colours 7 0",
                                             "exit 0"};
  struct Case {
    const char* name;
    int status;
    std::vector<std::string> events;
    bool sound;
  };
  // The last case holds both farewell lines but goes back to graphics mode after them, so finding
  // those lines somewhere in the trace is not enough to pass.
  const Case kCases[] = {
      {"farewell", 0, farewell, true},
      {"end of script", 0, {"bell", "end of script", "exit 0"}, true},
      {"other status", 1, {"end of script", "exit 1"}, false},
      {"no farewell", 0, {"bell", "exit 0"}, false},
      {"farewell cut short", 0, {"print 4 2 \"Thanks for playing Kelvara...\"", "exit 0"}, false},
      {"played after the farewell",
       0,
       {farewell[0], farewell[1], farewell[3], "mode graphics", "print 2 40 \"SOUND IS OFF\"",
        "exit 0"},
       false},
  };
  for (const Case& test : kCases) {
    EXPECT_EQ(CheckEnding(test.status, test.events).empty(), test.sound) << test.name;
  }
}

TEST(SessionWatch, TellsAWholeSavedGame) {
  // Each column is 14 letters with CR LF, 16 bytes, so 23 columns take 368 bytes and the number
  // line brings the total to 373.
  std::string whole;
  for (int column = 0; column < kColumns; ++column) whole += "BBBBBBWRBBBBLB\r\n";
  whole += " 3 \r\n";
  std::string lower = whole;
  lower[7] = 'r';
  EXPECT_EQ(CheckSavedGame(""), "");
  EXPECT_EQ(CheckSavedGame(whole), "");
  EXPECT_NE(CheckSavedGame(whole.substr(0, 200)), "");
  EXPECT_NE(CheckSavedGame(lower), "");
  // Cutting at 368 keeps every column line, so the number 0 is all that differs from the whole
  // file.
  EXPECT_NE(CheckSavedGame(whole.substr(0, 368) + " 0 \r\n"), "");
}

}  // namespace
}  // namespace kelvara::soak
