// The command letters of the player's turn (one table, kCommands, in command_keys.cpp: the
// keys, what each runs and its words on the option menu), the option menu, the new-game and
// quit questions, and the new-game path shared with the end of a game.
#pragma once

#include <optional>
#include <string>

#include "game/game.h"

namespace kelvara {

// The player's turn hands every key that is not a placement here. A command key (by scan code
// and either case) runs its command: a value is the state that follows a command leaving the
// turn; nothing means the turn goes on. Other keys do nothing.
[[nodiscard]] std::optional<State> RunCommand(Game& game, const KeyEvent& event);

// The command keys' capital letters, in the order the player's turn tests them.
[[nodiscard]] std::string CommandLetters();
// The capital letter of the key that runs command (&TakeBack, say); 0 when no key runs it.
[[nodiscard]] char CommandLetterOf(std::optional<State> (*command)(Game& game));

// O: the list of commands over a saved page, until any key; the page restored exactly.
std::optional<State> OptionMenu(Game& game);
// N: "START OVER (Y/N)?": kPlayerTurn or kNewGame.
std::optional<State> StartOver(Game& game);
// Q: "DO YOUR WANT TO QUIT (Y/N) ?": kPlayerTurn or kFarewell.
std::optional<State> QuitCommand(Game& game);

// Clears the flags and the snapshot, empties the board; returns kGameStart.
[[nodiscard]] State NewGame(Game& game);

}  // namespace kelvara
