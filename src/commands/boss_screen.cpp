#include "commands/boss_screen.h"

#include <memory>
#include <new>

namespace kelvara {

namespace {

// Light grey on black, and the same blinking, as an idle command prompt shows it.
constexpr int kPromptColour = 7;
constexpr int kBlinkingPromptColour = 23;

void ShowPrompt(Screen& screen) {
  screen.SetTextMode();
  screen.SetColours(kPromptColour, 0);
  screen.ClearScreen();
  screen.MoveTextCursor(2, 1);
  screen.PrintText("C:\\", LineEnd::kNo);
  screen.SetColours(kBlinkingPromptColour, 0);
  screen.PrintText("_", LineEnd::kYes);
}

}  // namespace

std::optional<State> BossScreen(Game& game) {
  // The board lives only on the screen: without a page to keep it in, the game stays in view.
  std::unique_ptr<PageBuffer> page;
  try {
    page = std::make_unique<PageBuffer>();
  } catch (const std::bad_alloc&) {
    game.BeepIfSound();
    return std::nullopt;
  }
  Screen& screen = game.m.screen;
  game.MouseHideIfPresent();
  screen.SavePage(*page);
  ShowPrompt(screen);
  game.m.keyboard.FlushKeyboard();
  game.m.keyboard.WaitAnyKey();
  screen.SetGraphicsMode();
  screen.SetColours(13, 1);
  screen.RestorePage(*page);
  if (game.MousePresent) {
    const Board& board = game.board;
    game.m.mouse.MouseSetLimits(board.ColumnX[1] - 1, board.RowY[1], 600, 188);
    game.m.mouse.MouseSetPosition(board.ColumnX[1], board.RowY[1]);
    game.m.mouse.MouseShow();
  }
  return std::nullopt;
}

}  // namespace kelvara
