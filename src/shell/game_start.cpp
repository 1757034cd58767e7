#include "shell/game_start.h"

#include <string>

#include "board/layouts.h"
#include "game/message_lines.h"
#include "game/turn_change.h"
#include "rules/square_weights.h"

namespace kelvara {

namespace {

constexpr int kThrows = 15;
constexpr int kHeads = 1;

void DrawBoardAndFlags(Game& game) {
  Board& board = game.board;
  Screen& screen = game.machine.screen;
  DrawOuterLines(board);
  ScatterBlockedCells(board, game.machine.random);
  // The score frame: two outlines side by side make its left and right edges two pixels wide.
  screen.DrawBox(27, 6, 278, 16, 5);
  screen.DrawBox(28, 6, 279, 16, 5);
  game.BoardNumber = game.machine.random.RandomDraw(kLayoutCount, 1);
  DrawLayout(board, game.machine.random, game.BoardNumber, game.SidePairCount);
  game.TakeBackAllowed = 0;
  game.PlayerCanMove = 1;
  game.PrintAt(1, 70, "<O>PTIONS");
  game.ConfinePointerToBoard();
  game.ComputerPassed = 0;
  game.PlayerCanMove = 1;
  ComputeSquareWeights(board, game.BoardNumber, game.square_weights);
  if (!game.MousePresent) game.key_cursor.Reset();
}

char AskCall(Game& game) {
  ShowStatus(game, kCoinQuestion);
  std::string call(1, game.machine.keyboard.WaitKeyFromSet("HhTt"));
  Keyboard::UpperCase(call);
  return call[0];
}

// Both texts are 29 characters, so each throw covers the prompt and the throw before it.
int16_t TossCoin(Game& game) {
  int16_t toss = kHeads;
  for (int i = 0; i < kThrows; ++i) {
    toss = game.machine.random.RandomDraw(2, 1);
    ShowStatus(game,
               toss == kHeads ? "    HEADS...                 " : "                  TAILS...   ");
    game.machine.clock.WaitTicks(2);
    game.Tone(100, 0.2);
  }
  game.Tone(300, 0.5);
  game.machine.clock.WaitSeconds(1);
  ClearStatus(game, 30);
  return toss;
}

// The result is typed out one letter per tick.
void TypeOut(Game& game, std::string_view text) {
  Screen& screen = game.machine.screen;
  screen.MoveTextCursor(kMessageRow, kStatusColumn);
  for (char letter : text) {
    screen.PrintText(std::string_view(&letter, 1), LineEnd::kNo);
    game.machine.clock.WaitTicks(1);
  }
}

State PlayerWon(Game& game) {
  TypeOut(game, "YOU WON. ");
  game.machine.clock.WaitSeconds(1);
  ClearStatus(game, 30);
  if (TurnChange(game) == BoardFull::kYes) return State::kGameOver;
  game.HandPointerToPlayer(30, 25);
  return State::kPlayerTurn;
}

State PlayerLost(Game& game) {
  TypeOut(game, "YOU LOST.");
  // Preset so that the turn change announces the computer and the next one the player.
  game.TurnBannerCount = 1;
  if (TurnChange(game) == BoardFull::kYes) return State::kGameOver;
  game.machine.clock.WaitSeconds(1);
  ClearStatus(game, 30);
  return State::kComputerTurn;
}

}  // namespace

State GameStart(Game& game) {
  DrawBoardAndFlags(game);
  const char call = AskCall(game);
  const int16_t toss = TossCoin(game);
  const bool won = (toss == kHeads) == (call == 'H');
  return won ? PlayerWon(game) : PlayerLost(game);
}

}  // namespace kelvara
