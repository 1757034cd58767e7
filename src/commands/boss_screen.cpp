/*
 * Saves the page, shows a text-mode prompt until a key comes, then returns to graphics and
 * restores the page. The page is allocated before anything on the screen changes, so a failed
 * allocation leaves the game's display as it was.
 */
#include "commands/boss_screen.h"

#include <memory>

#include "commands/ask_and_page.h"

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
  const std::unique_ptr<PageBuffer> page = NewPageOrBeep(game);
  if (!page) return std::nullopt;
  Screen& screen = game.machine.screen;
  game.MouseHideIfPresent();
  screen.SavePage(*page);
  ShowPrompt(screen);
  // A key already waiting would otherwise end the wait at once.
  game.machine.keyboard.FlushKeyboard();
  game.machine.keyboard.WaitAnyKey();
  // The saved page belongs to the graphics mode, so the mode comes back first.
  screen.SetGraphicsMode();
  screen.SetColours(13, 1);
  screen.RestorePage(*page);
  if (game.MousePresent) {
    game.ConfinePointerToBoard();
    game.machine.mouse.MouseSetPosition(game.board.ColumnX[1], game.board.RowY[1]);
    game.machine.mouse.MouseShow();
  }
  return std::nullopt;
}

}  // namespace kelvara
