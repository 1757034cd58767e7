#include "commands/command_keys.h"

#include "board/geometry.h"
#include "board/snapshot.h"
#include "commands/boss_screen.h"
#include "commands/saved_game.h"
#include "commands/sound_and_farewell.h"

namespace kelvara {

CommandTable MakeCommandTable() {
  return {{
      {20, 'T', 't', &TakeBack},
      {24, 'O', 'o', &OptionMenu},
      {48, 'B', 'b', &BossScreen},
      {49, 'N', 'n', &StartOver},
      {47, 'V', 'v', &SaveGame},
      {38, 'L', 'l', &LoadGame},
      {16, 'Q', 'q', &QuitCommand},
      {31, 'S', 's', &SoundToggle},
  }};
}

std::optional<State> OptionMenu(Game& /*game*/) { return std::nullopt; }

std::optional<State> StartOver(Game& /*game*/) { return State::kPlayerTurn; }

std::optional<State> QuitCommand(Game& /*game*/) { return State::kPlayerTurn; }

State NewGame(Game& game) {
  game.PlayerCanMove = 0;
  game.ComputerPassed = 0;
  ClearSnapshot(game.snapshot);
  game.TurnBannerCount = 0;
  game.SidePairCount = 0;
  game.PrintAt(2, 40, std::string(30, ' '));
  if (game.MousePresent) {
    game.m.mouse.MouseHide();
    game.m.mouse.MouseSetPosition(game.board.ColumnX[1], game.board.RowY[1]);
  }
  game.m.screen.ClearScreen();
  DrawEmptyCells(game.board);
  game.key_cursor.Reset();
  return State::kGameStart;
}

}  // namespace kelvara
