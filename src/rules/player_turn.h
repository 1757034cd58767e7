// The player's turn: the input loop (cursor keys or mouse clicks, the command keys) and the
// placement with its flips.
#pragma once

#include <cstdint>

#include "rules/capture_scan.h"
#include "shell/core/game.h"

namespace kelvara {

// Runs until the player makes a legal move (then kComputerTurn, or kGameOver when the board
// filled up) or a command leaves the turn.
[[nodiscard]] State PlayerTurn(Game& game);

// The cell's cursor outline, two pixels inside the cell so that it never covers the probe
// pixel. Drawn in colour 12 and erased by drawing it again in the colour that was under it.
void DrawCursorBox(Game& game, int column, int row, int colour);
// The colour under the cursor outline of the cell, read before it is drawn.
[[nodiscard]] int ColourUnderCursorBox(const Game& game, int column, int row);

// Flips the runs that a piece of the mover on (column, row) closes, direction by direction
// in the scan's order and each run from the cell outwards, with the flash, tones and waits.
// Each direction is scanned only after the one before it has been flipped. Returns the
// number of pieces flipped.
int16_t FlipCapturedRuns(Game& game, int column, int row, Mover mover);

}  // namespace kelvara
