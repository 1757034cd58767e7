/*
 * Puts the game's sound, text and mouse calls behind one set of helpers, where SoundOn gates tones
 * and the bell and MousePresent gates the pointer calls. With sound off, the waits for the note
 * queue are skipped as well.
 */
#include "game/game.h"

namespace kelvara {

void Game::Tone(int frequency_hz, double duration_ticks) {
  if (SoundOn) machine.speaker.PlayTone(frequency_hz, duration_ticks);
}

void Game::BeepIfSound() {
  if (SoundOn) machine.speaker.Beep();
}

void Game::PrintAt(int row, int column, std::string_view text) {
  machine.screen.MoveTextCursor(row, column);
  machine.screen.PrintText(text, LineEnd::kYes);
}

void Game::MouseHideIfPresent() {
  if (MousePresent) machine.mouse.MouseHide();
}

void Game::MouseShowIfPresent() {
  if (MousePresent) machine.mouse.MouseShow();
}

void Game::ConfinePointerToBoard() {
  if (MousePresent) machine.mouse.MouseSetLimits(board.ColumnX[1] - 1, board.RowY[1], 600, 188);
}

void Game::HandPointerToPlayer(int x, int y) {
  if (!MousePresent) return;
  machine.mouse.MouseSetPosition(x, y);
  machine.mouse.MouseShow();
  machine.mouse.MouseShow();
}

}  // namespace kelvara
