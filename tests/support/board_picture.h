// Boards drawn on a screen from a picture: one letter per cell, as in the snapshot
// ("W" White, "R" Red, "B" or "." Empty, "L" or "#" Blocked), 14 text rows of 23 letters, row 1
// first. A rules test then reads like the position it checks. Spaces inside a row and blank
// lines around the picture are ignored.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "game/game.h"
#include "support/recording_host.h"

namespace kelvara::test {

// A machine with a constructed board (tiles built, empty grid drawn) and a Game over it.
struct BoardFixture {
  BoardFixture();
  RecordingHost host;
  Machine machine;
  Game game;
  Board& board() { return game.board; }

  // Draws the picture over the empty grid with PlaceTile. A malformed picture fails the
  // calling test and draws nothing.
  void Draw(std::string_view picture);
  // The board read back from the probe pixels in the form of Normalised: 14 lines of 23
  // letters, "W", "R", "." Empty, "#" Blocked, "?" anything else.
  [[nodiscard]] std::string Picture() const;
};

// Draws a picture (14 rows of 23 letters, spaces and blank lines ignored) with PlaceTile. A
// malformed picture fails the calling test and draws nothing.
void DrawPicture(Board& board, std::string_view picture);
// The board read back from the probe pixels: 14 lines of 23 letters, "W", "R", "." Empty,
// "#" Blocked, "?" anything else.
[[nodiscard]] std::string PictureOf(const Board& board);
// The letter PictureOf gives for a cell state.
[[nodiscard]] char PictureLetter(CellState state);

// A picture as Picture() gives it: spaces and blank lines dropped, "B" as "." and "L" as
// "#", every row ending in '\n'. Compare a board with Picture() == Normalised(...).
[[nodiscard]] std::string Normalised(std::string_view picture);

}  // namespace kelvara::test
