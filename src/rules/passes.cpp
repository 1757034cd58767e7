/*
 * Handles turns that pass without a move, and the end of the game. Both passes show a timed status
 * message; the player's then makes a turn change, while the computer's tests whether Red can move
 * and ends the game if not. The game over counts the pieces, shows the result and turns a key
 * press into the next state.
 */
#include "rules/passes.h"

#include <string>

#include "game/message_lines.h"
#include "game/turn_change.h"
#include "rules/availability.h"

namespace kelvara {

namespace {

void PassMessage(Game& game, std::string_view text) {
  game.BeepIfSound();
  ShowStatus(game, text);
  game.machine.clock.WaitSeconds(3);
  ClearStatus(game, 38);
}

void DrawResultPanel(Game& game) {
  const Board& board = game.board;
  Screen& screen = game.machine.screen;
  screen.FillBox(board.ColumnX[8] + 4, board.RowY[6] + 4, board.ColumnX[17] - 4, board.RowY[10] - 4,
                 10);
  // Inset two pixels at the sides and one at top and bottom, which leaves a frame of colour 10.
  // GameOver's flood fill starts one pixel inside this box and relies on that frame to stop it.
  screen.FillBox(board.ColumnX[8] + 6, board.RowY[6] + 5, board.ColumnX[17] - 6, board.RowY[10] - 5,
                 1);
}

void PrintResult(Game& game, int16_t red, int16_t white) {
  if (white < red) {
    game.PrintAt(14, 33, " YOU WON BY " + std::to_string(red - white));
  } else if (red < white) {
    game.PrintAt(14, 33, "  I WON BY " + std::to_string(white - red));
  } else {
    game.PrintAt(14, 35, "IT'S A TIE!");
  }
}

}  // namespace

State PlayerPass(Game& game) {
  PassMessage(game, kPlayerPassText);
  if (TurnChange(game) == BoardFull::kYes) return State::kGameOver;
  return State::kComputerTurn;
}

State ComputerPass(Game& game) {
  PassMessage(game, kComputerPassText);
  game.ComputerPassed = 1;
  // The computer has just found no capture, so if Red has none either, neither side can move and
  // the game ends.
  game.PlayerCanMove = MoveAvailabilityCheck(game, game.MousePresent);
  if (!game.PlayerCanMove) return State::kGameOver;
  game.HandPointerToPlayer(game.board.ColumnX[1] - 1, game.board.RowY[1] - 3);
  // No turn change: the score line keeps the last counts and no banner is shown.
  return State::kPlayerTurn;
}

State GameOver(Game& game) {
  const Board& board = game.board;
  game.MouseHideIfPresent();
  // Counted before the result panel is drawn over the cells in columns 8 to 16 and rows 6 to 9.
  const PieceCount count = CountPieces(board);
  if (game.MousePresent) game.machine.mouse.MouseSetPosition(board.ColumnX[1], board.RowY[1]);
  WriteScoreLine(game, count.red, count.white);
  // The tune plays on while the panel is drawn and shown.
  if (game.SoundOn) game.machine.speaker.PlayGameOverTune();
  DrawResultPanel(game);
  game.PrintAt(12, 36, kGameOverText);
  PrintResult(game, count.red, count.white);
  game.machine.clock.WaitSeconds(4);
  // Paints the panel's inside, the texts included, up to its light green frame.
  game.machine.screen.FloodFill(board.ColumnX[8] + 7, board.RowY[6] + 6, 0, 10);
  game.PrintAt(13, 31, "ANOTHER GAME (Y/N) ?");
  game.Tone(500, 0.5);
  std::string answer(1, game.machine.keyboard.WaitKeyFromSet("YnyN"));
  // Either case is accepted, so the key is folded to upper case and one comparison is enough; N is
  // then the only other answer.
  Keyboard::UpperCase(answer);
  return answer == "Y" ? State::kNewGame : State::kFarewell;
}

}  // namespace kelvara
