// Game start: blocked cells, layout, flags, weights and the coin toss.
#pragma once

#include <string_view>

#include "game/game.h"

namespace kelvara {

// The coin toss's question on the status line.
inline constexpr std::string_view kCoinQuestion = " FLIP COIN?  <H>eads <T>ails";

// Returns kPlayerTurn, kComputerTurn or (a board filled at the first turn change) kGameOver.
[[nodiscard]] State GameStart(Game& game);

}  // namespace kelvara
