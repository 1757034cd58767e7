// The sequences that end a turn without a move, and the game over.
#pragma once

#include <string_view>

#include "game/game.h"

namespace kelvara {

// What the status line says when the player cannot move, and when the computer cannot; what
// the result panel says first.
inline constexpr std::string_view kPlayerPassText = " YOU CANNOT MAKE A MOVE   I GO AGAIN";
inline constexpr std::string_view kComputerPassText = " I CANNOT MAKE A MOVE   YOU GO AGAIN";
inline constexpr std::string_view kGameOverText = "GAME OVER";

// " YOU CANNOT MAKE A MOVE   I GO AGAIN", then a turn change: kComputerTurn or kGameOver.
[[nodiscard]] State PlayerPass(Game& game);
// " I CANNOT MAKE A MOVE   YOU GO AGAIN": kPlayerTurn or kGameOver.
[[nodiscard]] State ComputerPass(Game& game);
// Result panel, tune and "ANOTHER GAME (Y/N) ?": kNewGame or kFarewell.
[[nodiscard]] State GameOver(Game& game);

}  // namespace kelvara
