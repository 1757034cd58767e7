// One state of the game run on a drawn position, on the recording host (support/recording_host.h):
// keys and clicks handed over when the game waits for input (or a number of ticks after the
// one before, to type into an animation), virtual time, and the trace. For positions that
// whole games reach only by a long way round.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "board/geometry.h"
#include "device/machine.h"
#include "game/game.h"
#include "support/board_picture.h"
#include "support/recording_host.h"

namespace kelvara::test {

// A game in play on a constructed board: graphics mode in the colours of play, the score frame
// and hint left out, sound on. With a mouse, the pointer is as game
// start leaves it: confined to the board and shown on the top-left cell.
struct StateFixture {
  explicit StateFixture(bool mouse = false) : machine(host), game(machine) {
    host.mouse_buttons = mouse ? 2 : 0;
    machine.screen.SetGraphicsMode();
    machine.screen.SetColours(13, 1);
    machine.screen.ClearScreen();
    game.SoundOn = 1;
    game.MousePresent = machine.mouse.Reset();
    ConstructBoard(game.board);
    game.PlayerCanMove = 1;
    if (game.MousePresent) {
      machine.mouse.MouseSetLimits(29, 25, 600, 188);
      machine.mouse.MouseSetPosition(30, 25);
      machine.mouse.MouseShow();
    }
    host.trace.clear();
  }

  // Letters as in the snapshot: "W", "R", "." or "B" Empty, "#" or "L" Blocked; spaces and
  // blank lines are ignored. 14 rows of 23.
  void Draw(std::string_view picture) { DrawPicture(game.board, picture); }
  // The board read back, in the same letters ("." Empty, "#" Blocked), one line per row.
  [[nodiscard]] std::string Picture() const { return PictureOf(game.board); }

  // Runs the state; a world that runs out of input ends it with kEnd.
  State Run(State (*state)(Game&)) {
    try {
      return state(game);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, kInputUsedUp);
      return State::kEnd;
    }
  }

  // The centre of a cell, where a click lands inside it.
  [[nodiscard]] int CentreX(int column) const { return game.board.ColumnX[column] + 12; }
  [[nodiscard]] int CentreY(int row) const { return game.board.RowY[row] + 5; }
  // Whether the cell shows the flash of a piece being turned (its probe still reads Empty).
  [[nodiscard]] bool ShowsFlash(int column, int row) const {
    const Board& board = game.board;
    return ReadCell(board, column, row) == CellState::kEmpty &&
           machine.screen.ReadPixel(board.ColumnX[column] + 13, board.RowY[row] + 5) == 15;
  }

  RecordingHost host;
  Machine machine;
  Game game;
};

// Normalises a picture written with indentation to the form Picture() gives.
inline std::string Rows(std::string_view picture) { return Normalised(picture); }

}  // namespace kelvara::test
