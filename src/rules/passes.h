// The sequences that end a turn without a move, and the game over.
#pragma once

#include "game/game.h"

namespace kelvara {

// " YOU CANNOT MAKE A MOVE   I GO AGAIN", then a turn change: kComputerTurn or kGameOver.
[[nodiscard]] State PlayerPass(Game& game);
// " I CANNOT MAKE A MOVE   YOU GO AGAIN": kPlayerTurn or kGameOver.
[[nodiscard]] State ComputerPass(Game& game);
// Result panel, tune and "ANOTHER GAME (Y/N) ?": kNewGame or kFarewell.
[[nodiscard]] State GameOver(Game& game);

}  // namespace kelvara
