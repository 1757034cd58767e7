// The program: every state a function returning the next one, run by one loop.
#pragma once

#include "game/game.h"

namespace kelvara {

// Runs one state and returns the next.
[[nodiscard]] State RunState(Game& game, State state);

// The whole program, from program start to the farewell screen. Returns the exit status; a
// ProgramEnd thrown by the host ends it with that status.
int RunProgram(Game& game);

}  // namespace kelvara
