// The turn change: piece count, score line, the board-full test and the banner's count.
#include "game/turn_change.h"

#include <gtest/gtest.h>

#include <string>

#include "host/headless/trace.h"
#include "support/state_run.h"

namespace kelvara {
namespace {

using test::StateFixture;

// 9 Red, 12 White, 2 Blocked, the rest Empty.
constexpr std::string_view kPosition = R"(
  RRRRRRRRR..............
  WWWWWWWWWWWW...........
  ##.....................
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
)";

TEST(CountPieces, CountsRedWhiteAndWhetherAnEmptyCellIsLeft) {
  StateFixture f;
  f.Draw(kPosition);
  const PieceCount count = CountPieces(f.game.board);
  EXPECT_EQ(count.red, 9);
  EXPECT_EQ(count.white, 12);
  EXPECT_TRUE(count.empty_exists);
}

struct Banner {
  const char* name;
  int16_t computer_passed;
  int16_t player_can_move;
  int16_t count_before;
  const char* text;
  int16_t count_after;
};

class TurnBanner : public testing::TestWithParam<Banner> {};

TEST_P(TurnBanner, NamesTheSideWhoseTurnComes) {
  const Banner& c = GetParam();
  StateFixture f;
  f.Draw(kPosition);
  f.game.ComputerPassed = c.computer_passed;
  f.game.PlayerCanMove = c.player_can_move;
  f.game.TurnBannerCount = c.count_before;
  PageBuffer before{};
  f.machine.screen.SavePage(before);
  std::vector<uint8_t> under_banner;
  f.host.at_tick = [&] {
    if (f.host.ticks == 10) {
      const Board& board = f.game.board;
      under_banner.push_back(static_cast<uint8_t>(
          f.machine.screen.ReadPixel(board.ColumnX[11] + 5, board.RowY[7] + 2)));
    }
  };

  EXPECT_EQ(TurnChange(f.game), BoardFull::kNo);

  EXPECT_EQ(f.host.Output(),
            (std::vector<std::string>{PrintEvent(2, 5, std::string(28, ' ')),
                                      PrintEvent(2, 5, " YOU: 9     COMPUTER: 12 "), "tone 200 0.5",
                                      PrintEvent(13, 39, c.text), PrintEvent(14, 39, "TURN")}));
  EXPECT_EQ(f.host.TickOf("tone"), 5u);
  // The banner stands for two seconds on its light cyan panel, then the board comes back.
  EXPECT_EQ(f.host.ticks, 5u + 36u);
  EXPECT_EQ(under_banner, std::vector<uint8_t>{11});
  EXPECT_EQ(f.game.TurnBannerCount, c.count_after);
  PageBuffer after{};
  f.machine.screen.SavePage(after);
  // Only the score line on text row 2 differs.
  PageBuffer before_board = before;
  for (int plane = 0; plane < 4; ++plane) {
    for (int byte = 0; byte < 16 * 80; ++byte) {
      before_board[plane * kPlaneBytes + byte] = after[plane * kPlaneBytes + byte];
    }
  }
  EXPECT_EQ(after, before_board);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, TurnBanner,
    testing::Values(
        // The computer has moved and the player can answer.
        Banner{"AfterTheComputersMove", 0, 1, 0, "YOUR", 1},
        // The player has moved; also the first turn after a lost toss, preset to 1.
        Banner{"AfterThePlayersMove", 0, 1, 1, " MY ", 0},
        // A computer's pass keeps the count where it is.
        Banner{"AfterAComputersPass", 1, 1, 0, " MY ", 0},
        // The player's pass: the computer moves again.
        Banner{"AtThePlayersPass", 0, 0, 0, " MY ", 0}),
    [](const testing::TestParamInfo<Banner>& info) { return info.param.name; });

TEST(TurnChange, AFullBoardEndsTheGameWithoutABanner) {
  StateFixture f;
  // 161 of each: the longest score line, all 28 columns that are cleared first.
  std::string picture;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      picture += CellIndex(column, row) % 2 ? 'R' : 'W';
    }
    picture += '\n';
  }
  f.Draw(picture);
  EXPECT_EQ(TurnChange(f.game), BoardFull::kYes);
  const std::string score = " YOU: 161     COMPUTER: 161 ";
  EXPECT_EQ(score.size(), 28u);
  EXPECT_EQ(f.host.Output(), (std::vector<std::string>{PrintEvent(2, 5, std::string(28, ' ')),
                                                       PrintEvent(2, 5, score)}));
  EXPECT_EQ(f.host.ticks, 0u);
  EXPECT_EQ(f.game.TurnBannerCount, 0);
}

}  // namespace
}  // namespace kelvara
