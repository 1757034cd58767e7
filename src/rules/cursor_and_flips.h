// What the player's and the computer's turns both do on the board: the cursor outline on a
// cell, and the flips of the runs a new piece closes.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "rules/capture_scan.h"

namespace kelvara {

// The colour of the cursor outline.
inline constexpr int kCursorColour = 12;

// The cell's cursor outline, two pixels inside the cell so that it never covers the probe
// pixel. Drawn in kCursorColour and erased by drawing it again in the colour that was under it.
void DrawCursorBox(Game& game, int column, int row, int colour);
// The colour under the cursor outline of the cell, read before it is drawn.
[[nodiscard]] int ColourUnderCursorBox(const Game& game, int column, int row);

// Flips the runs that a piece of the mover on (column, row) closes, direction by direction
// in the scan's order and each run from the cell outwards, with the flash, tones and waits.
// Each direction is scanned only after the one before it has been flipped. Returns the
// number of pieces flipped.
int16_t FlipCapturedRuns(Game& game, int column, int row, Mover mover);

}  // namespace kelvara
