/*
 * Runs a game from the title to its exit status: ProgramStart gives the first state, and each
 * result of RunState is fed back in until kEnd comes out. The normal end and a ProgramEnd caught
 * here both report their status to the host before RunProgram returns it.
 */
#include "shell/state_loop.h"

#include "board/geometry.h"
#include "commands/command_keys.h"
#include "commands/sound_and_farewell.h"
#include "device/machine.h"
#include "rules/computer_turn.h"
#include "rules/passes.h"
#include "rules/player_turn.h"
#include "shell/game_start.h"
#include "shell/program_start.h"

namespace kelvara {

State RunState(Game& game, State state) {
  switch (state) {
    case State::kBoardConstruction:
      ConstructBoard(game.board);
      return State::kGameStart;
    case State::kGameStart:
      return GameStart(game);
    case State::kPlayerTurn:
      return PlayerTurn(game);
    case State::kComputerTurn:
      return ComputerTurn(game);
    case State::kPlayerPass:
      return PlayerPass(game);
    case State::kComputerPass:
      return ComputerPass(game);
    case State::kGameOver:
      return GameOver(game);
    case State::kNewGame:
      return NewGame(game);
    case State::kFarewell:
      return FarewellScreen(game);
    case State::kEnd:
      break;
  }
  // Reached by kEnd and by a value that no case names, so an unknown state ends the loop.
  return State::kEnd;
}

int RunProgram(Game& game) {
  try {
    State state = ProgramStart(game);
    while (state != State::kEnd) state = RunState(game, state);
  } catch (const ProgramEnd& end) {
    game.machine.host.OnExit(end.status);
    return end.status;
  }
  game.machine.host.OnExit(0);
  return 0;
}

void RunProgramOnce(Host& host, const std::filesystem::path& save_folder) {
  // Declared before the game, which refers to it and so must be destroyed first.
  Machine machine(host);
  machine.files.SetFolder(save_folder);
  Game game(machine);
  (void)RunProgram(game);
}

}  // namespace kelvara
