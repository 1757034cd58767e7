/*
 * Toggles the sound flag with a two-second status message, and shows the closing page, which hands
 * the screen back in text mode and ends the run of states.
 */
#include "commands/sound_and_farewell.h"

#include "game/message_lines.h"

namespace kelvara {

std::optional<State> SoundToggle(Game& game) {
  if (game.SoundOn) {
    game.SoundOn = 0;
    ShowStatus(game, "SOUND IS OFF");
  } else {
    game.SoundOn = 1;
    game.Tone(200, 0.3);  // the first sound after switching on tells the player it works
    ShowStatus(game, "SOUND IS ON");
  }
  game.machine.clock.WaitSeconds(2);
  ClearStatus(game, 20);
  return std::nullopt;
}

State FarewellScreen(Game& game) {
  game.MouseHideIfPresent();
  Screen& screen = game.machine.screen;
  screen.ClearScreen();
  screen.SetColours(15, 0);
  game.PrintAt(4, 2, "Thanks for playing Kelvara...");
  game.machine.clock.WaitSeconds(1);
  game.PrintAt(23, 10, " < Press Any Key For Dos >");
  // Drops keys typed during the one-second pause, which would otherwise close the page unread.
  game.machine.keyboard.FlushKeyboard();
  game.machine.keyboard.WaitAnyKey();
  screen.SetTextMode();
  screen.SetColours(7, 0);
  screen.ClearScreen();
  return State::kEnd;
}

}  // namespace kelvara
