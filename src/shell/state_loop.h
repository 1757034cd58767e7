// The program: every state a function returning the next one, run by one loop.
#pragma once

#include <filesystem>

#include "game/game.h"

namespace kelvara {

// Runs one state and returns the next.
[[nodiscard]] State RunState(Game& game, State state);

// The whole program, from program start to the farewell screen. Returns the exit status; a
// ProgramEnd thrown by the host ends it with that status.
int RunProgram(Game& game);

// The whole program once on a fresh machine over the host, its saved game in the folder, to
// its end or the host's ProgramEnd: how a replay's placements are found and its seeks played
// (host/seek.h).
void RunProgramOnce(Host& host, const std::filesystem::path& save_folder);

}  // namespace kelvara
