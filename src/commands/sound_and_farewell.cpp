#include "commands/sound_and_farewell.h"

namespace kelvara {

std::optional<State> SoundToggle(Game& /*game*/) { return std::nullopt; }

State FarewellScreen(Game& game) {
  game.MouseHideIfPresent();
  Screen& screen = game.m.screen;
  screen.ClearScreen();
  screen.SetColours(15, 0);
  game.PrintAt(4, 2, "Thanks for playing Kelvara...");
  game.m.clock.WaitSeconds(1);
  game.PrintAt(23, 10, " < Press Any Key For Dos >");
  game.m.keyboard.FlushKeyboard();
  game.m.keyboard.WaitAnyKey();
  screen.SetTextMode();
  screen.SetColours(7, 0);
  screen.ClearScreen();
  return State::kEnd;
}

}  // namespace kelvara
