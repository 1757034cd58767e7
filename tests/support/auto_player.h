// Plays the player's side of a headless game from the live Game handed to an input-wait hook:
// at every wait of the player's turn it takes the cell where Red captures the most (the first
// such cell, column by column) and clicks it, or, without a mouse, steers the key cursor one
// step towards it or presses the space bar on it. Every other wait (the coin, the question
// after a game, the farewell screen) is left to the script. The clicks it made can be written
// out as a script that replays the same game.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/geometry.h"
#include "game/game.h"
#include "rules/capture_scan.h"
#include "support/keys.h"

namespace kelvara::test {

struct CellChoice {
  int column = 0;
  int row = 0;
};

// The flags as a game start leaves them, read at the coin prompt.
struct StartFlags {
  int16_t TurnBannerCount = 0;
  int16_t ComputerPassed = 0;
  int16_t TakeBackAllowed = 0;
  int16_t PlayerCanMove = 0;
  int16_t SoundOn = 0;
  bool snapshot_empty = false;
};

[[nodiscard]] inline std::optional<CellChoice> BestRedMove(const Board& board) {
  std::optional<CellChoice> best;
  int most = 0;
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      if (ReadCell(board, column, row) != CellState::kEmpty) continue;
      const int captures = CaptureScan(board, column, row, CellState::kRed).total;
      if (captures > most) {
        most = captures;
        best = CellChoice{column, row};
      }
    }
  }
  return best;
}

class AutoPlayer {
 public:
  void operator()(Game& game) {
    // The player's turn marks its cursor drawn at every wait, with or without a mouse; the
    // coin prompt comes after a reset. The game over and the farewell leave Red no move. An
    // arrow key changes no cell, so the cell being steered to is chosen once per move: the
    // scan of the whole board would otherwise cost more than the game itself.
    if (!steering_) target_ = BestRedMove(game.board);
    steering_ = false;
    if (!target_) return;
    if (!game.key_cursor.box_drawn) {
      RecordStart(game);
      return;
    }
    if (game.MousePresent) {
      Click(game, *target_);
    } else {
      steering_ = !Steer(game, *target_);
    }
  }

  // The script that replays the game: the coin call, every click, then the given tail.
  [[nodiscard]] std::string Script(std::string_view call, std::string_view tail) const {
    std::string script = "key " + std::string(call) + "\n";
    for (const std::string& line : clicks) script += line + "\n";
    return script + std::string(tail);
  }

  int moves = 0;
  std::vector<std::string> clicks;
  std::vector<StartFlags> starts;

 private:
  void Click(Game& game, CellChoice move) {
    const int x = game.board.ColumnX[move.column] + 12;
    const int y = game.board.RowY[move.row] + 5;
    game.machine.mouse.MoveTo(x, y);
    game.machine.mouse.Press(0);
    clicks.push_back("click " + std::to_string(x) + " " + std::to_string(y));
    ++moves;
  }

  // Types the next key towards the cell; true when it is the space bar that places there.
  bool Steer(Game& game, CellChoice move) {
    const KeyCursor& cursor = game.key_cursor;
    const char* key = "space";
    if (cursor.column < move.column) {
      key = "right";
    } else if (cursor.column > move.column) {
      key = "left";
    } else if (cursor.row < move.row) {
      key = "down";
    } else if (cursor.row > move.row) {
      key = "up";
    } else {
      ++moves;
    }
    game.machine.keyboard.Push(KeyFor(key));
    return std::string_view(key) == "space";
  }

  std::optional<CellChoice> target_;
  bool steering_ = false;

  void RecordStart(const Game& game) {
    bool empty = true;
    for (const std::string& slot : game.snapshot.slots) empty = empty && slot.empty();
    starts.push_back({game.TurnBannerCount, game.ComputerPassed, game.TakeBackAllowed,
                      game.PlayerCanMove, game.SoundOn, empty});
  }
};

}  // namespace kelvara::test
