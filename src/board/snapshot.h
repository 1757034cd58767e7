// The board turned into letters and back: 23 strings of 14 letters, one per column, row 1
// first. "W" White, "R" Red, "B" Empty, "L" Blocked, "N" anything else. It serves the
// take-back and the saved game.
#pragma once

#include <array>
#include <string>

#include "board/geometry.h"

namespace kelvara {

// Slots 0..30; slots 1..23 are the columns, the others stay empty.
struct BoardSnapshot {
  std::array<std::string, 31> slots;
};

// Rebuilds every slot from the probe pixels. The caller hides the mouse pointer first.
void TakeSnapshot(const Board& board, BoardSnapshot& snapshot);
// Puts back the tiles of slot c on column c; "N", other characters or missing ones draw nothing.
void RedrawColumn(Board& board, const BoardSnapshot& snapshot, int column);
void ClearSnapshot(BoardSnapshot& snapshot);

}  // namespace kelvara
