/*
 * Wraps the sound and mouse calls in tests of SoundOn and MousePresent, so that callers need none
 * of their own, and prints text at a given position.
 */
#include "shell/game.h"

namespace kelvara {

void Game::Tone(int frequency_hz, double duration_ticks) {
  if (SoundOn) m.speaker.PlayTone(frequency_hz, duration_ticks);
}

void Game::BeepIfSound() {
  if (SoundOn) m.speaker.Beep();
}

void Game::PrintAt(int row, int column, std::string_view text) {
  m.screen.MoveTextCursor(row, column);
  m.screen.PrintText(text, LineEnd::kYes);
}

void Game::MouseHideIfPresent() {
  if (MousePresent) m.mouse.MouseHide();
}

void Game::MouseShowIfPresent() {
  if (MousePresent) m.mouse.MouseShow();
}

}  // namespace kelvara
