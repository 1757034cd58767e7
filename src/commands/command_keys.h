// The eight command letters of the player's turn, the option menu, the new-game and quit
// questions, and the new-game path shared with the end of a game.
#pragma once

#include <optional>

#include "shell/core/game.h"

namespace kelvara {

// T, O, B, N, V, L, Q, S with their scan codes, in the order the player's turn tests them.
[[nodiscard]] CommandTable MakeCommandTable();

// O: the list of commands over a saved page, until any key; the page restored exactly.
std::optional<State> OptionMenu(Game& game);
// N: "START OVER (Y/N)?": kPlayerTurn or kNewGame.
std::optional<State> StartOver(Game& game);
// Q: "DO YOUR WANT TO QUIT (Y/N) ?": kPlayerTurn or kFarewell.
std::optional<State> QuitCommand(Game& game);

// Clears the flags and the snapshot, empties the board; returns kGameStart.
[[nodiscard]] State NewGame(Game& game);

}  // namespace kelvara
