// The player's turn: the input loop (cursor keys or mouse clicks, the command keys) and the
// placement with its flips.
#pragma once

#include "game/game.h"

namespace kelvara {

// Runs until the player makes a legal move (then kComputerTurn, or kGameOver when the board
// filled up) or a command leaves the turn.
[[nodiscard]] State PlayerTurn(Game& game);

}  // namespace kelvara
