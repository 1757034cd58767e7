#include "commands/command_keys.h"

#include <memory>
#include <string>

#include "board/geometry.h"
#include "board/snapshot.h"
#include "commands/ask_and_page.h"
#include "commands/boss_screen.h"
#include "commands/saved_game.h"
#include "commands/sound_and_farewell.h"
#include "game/message_lines.h"

namespace kelvara {

namespace {

// A command that stays in the turn returns nothing; one that leaves it returns the state that
// follows.
using CommandFunction = std::optional<State> (*)(Game& game);

// Where the option menu names a key: its words from this text row and column on.
struct MenuWords {
  int row = 0;
  int column = 0;
  const char* words = nullptr;
};

// A key matches when its scan code and one of its two characters do. The flags say what the
// player's turn does around a command that stays in the turn.
struct CommandEntry {
  int16_t scan = 0;
  char upper = 0;
  char lower = 0;
  CommandFunction run = nullptr;
  MenuWords menu{};
  bool needs_take_back_allowed = false;  // ignored until the player has moved
  bool flushes_keyboard = false;         // keys typed during the command are dropped
  bool resets_cursor = false;            // the board under the keyboard cursor was redrawn
};

// In the order the player's turn tests them. O is named on the screen's top line by game
// start, not in its own menu.
constexpr CommandEntry kCommands[] = {
    {.scan = 20,
     .upper = 'T',
     .lower = 't',
     .run = &TakeBack,
     .menu = {13, 45, "<T>AKE BACK MOVE"},
     .needs_take_back_allowed = true,
     .flushes_keyboard = true,
     .resets_cursor = true},
    {.scan = 24, .upper = 'O', .lower = 'o', .run = &OptionMenu, .flushes_keyboard = true},
    {.scan = 48,
     .upper = 'B',
     .lower = 'b',
     .run = &BossScreen,
     .menu = {11, 15, "<B>OSS KEY (for office)"},
     .flushes_keyboard = true},
    {.scan = 49,
     .upper = 'N',
     .lower = 'n',
     .run = &StartOver,
     .menu = {9, 15, "<N>EW GAME  (start over)"}},
    {.scan = 47,
     .upper = 'V',
     .lower = 'v',
     .run = &SaveGame,
     .menu = {13, 15, "SA<V>E GAME TO DISK"}},
    {.scan = 38,
     .upper = 'L',
     .lower = 'l',
     .run = &LoadGame,
     .menu = {11, 45, "<L>OAD GAME FROM DISK"}},
    {.scan = 16, .upper = 'Q', .lower = 'q', .run = &QuitCommand, .menu = {15, 34, "<Q>UIT GAME"}},
    {.scan = 31,
     .upper = 'S',
     .lower = 's',
     .run = &SoundToggle,
     .menu = {9, 46, "<S>OUND TOGGLE"}},
};

// The menu's lines of keys start at this column, each printed whole, spaces between.
constexpr int kMenuLeftColumn = 15;

// The text row of the menu from kMenuLeftColumn on: every key's words on it at their columns.
std::string MenuLine(int row) {
  std::string line;
  for (const CommandEntry& entry : kCommands) {
    if (entry.menu.row != row) continue;
    const auto at = static_cast<std::size_t>(entry.menu.column - kMenuLeftColumn);
    const std::string_view words = entry.menu.words;
    if (line.size() < at + words.size()) line.resize(at + words.size(), ' ');
    line.replace(at, words.size(), words);
  }
  return line;
}

void DrawMenu(Game& game) {
  const Board& board = game.board;
  Screen& screen = game.machine.screen;
  screen.FillBox(board.ColumnX[2], board.RowY[2], board.ColumnX[23], board.RowY[14], 3);
  screen.FillBox(board.ColumnX[3], board.RowY[3], board.ColumnX[22], board.RowY[13], 0);
  game.PrintAt(6, 32, " KEY OPTION MENU ");
  for (int row = 7; row < 18; ++row) {
    const std::string line = MenuLine(row);
    if (!line.empty()) game.PrintAt(row, kMenuLeftColumn, line);
  }
  game.PrintAt(18, 26, " ANY KEY TO RETURN TO GAME");
}

bool Matches(const CommandEntry& entry, const KeyEvent& event) {
  return event.scan == entry.scan &&
         (event.character == entry.upper || event.character == entry.lower);
}

}  // namespace

std::string CommandLetters() {
  std::string letters;
  for (const CommandEntry& entry : kCommands) letters += entry.upper;
  return letters;
}

char CommandLetterOf(std::optional<State> (*command)(Game& game)) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.run == command) return entry.upper;
  }
  return 0;
}

std::optional<State> RunCommand(Game& game, const KeyEvent& event) {
  for (const CommandEntry& entry : kCommands) {
    if (!Matches(entry, event)) continue;
    if (entry.needs_take_back_allowed && !game.TakeBackAllowed) return std::nullopt;
    if (const std::optional<State> next = entry.run(game)) return next;
    if (entry.flushes_keyboard) game.machine.keyboard.FlushKeyboard();
    if (entry.resets_cursor && !game.MousePresent) game.key_cursor.Reset();
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<State> OptionMenu(Game& game) {
  std::unique_ptr<PageBuffer> page = NewPageOrBeep(game);
  if (!page) return std::nullopt;
  game.BeepIfSound();
  game.MouseHideIfPresent();
  game.machine.screen.SavePage(*page);
  DrawMenu(game);
  game.machine.keyboard.FlushKeyboard();
  game.machine.keyboard.WaitAnyKey();
  game.machine.screen.RestorePage(*page);
  page.reset();
  game.MouseShowIfPresent();
  return std::nullopt;
}

std::optional<State> StartOver(Game& game) {
  ShowStatus(game, YesNoQuestion("START OVER"), kStatusReplyColumn);
  if (AskYesNo(game) == kNoKey) {
    ClearStatus(game, 30);
    return State::kPlayerTurn;
  }
  return State::kNewGame;
}

std::optional<State> QuitCommand(Game& game) {
  ShowStatus(game, YesNoQuestion("DO YOUR WANT TO QUIT", " ?"));
  game.Tone(300, 0.4);
  if (AskYesNo(game) == kNoKey) {
    ClearStatus(game, 38);
    game.machine.keyboard.FlushKeyboard();
    return State::kPlayerTurn;
  }
  return State::kFarewell;
}

namespace {

// The game over has already hidden the pointer once more than it was shown, and game start
// shows it only twice: hiding it again here would leave it one level short of visible for
// the whole first turn of the next game. A new game starts from the pointer state of the
// first one instead: hidden once, so that game start's two shows make it visible.
void HidePointerOnce(Mouse& mouse) {
  if (mouse.Visible()) mouse.MouseHide();
  while (mouse.Level() < -1) mouse.MouseShow();
}

}  // namespace

State NewGame(Game& game) {
  game.PlayerCanMove = 0;
  game.ComputerPassed = 0;
  ClearSnapshot(game.snapshot);
  game.TurnBannerCount = 0;
  game.SidePairCount = 0;
  ClearStatus(game, 30);
  if (game.MousePresent) {
    HidePointerOnce(game.machine.mouse);
    game.machine.mouse.MouseSetPosition(game.board.ColumnX[1], game.board.RowY[1]);
  }
  game.machine.screen.ClearScreen();
  DrawEmptyCells(game.board);
  game.key_cursor.Reset();
  return State::kGameStart;
}

}  // namespace kelvara
