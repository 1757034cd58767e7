// Game start: blocked cells, layout, flags, weights and the coin toss.
#pragma once

#include "game/game.h"

namespace kelvara {

// Returns kPlayerTurn, kComputerTurn or (a board filled at the first turn change) kGameOver.
[[nodiscard]] State GameStart(Game& game);

}  // namespace kelvara
