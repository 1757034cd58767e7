// The random blocked cells and the five layouts with their black areas and opening groups.
// The random draws come in a fixed order: 40 column-and-row pairs, the layout number (drawn
// by game start), then the centre draw and the side pair's rows as the layout needs them.
#pragma once

#include <cstdint>

#include "board/geometry.h"
#include "device/random.h"

namespace kelvara {

// Forty BlockedTile placements at (RandomDraw(24, 1), RandomDraw(14, 1)).
void ScatterBlockedCells(Board& board, Random& random);

// Black areas and opening pieces of the layout board_number (1..5). side_pair_count counts
// the side-pair groups drawn so far (SidePairCount); the new-game path sets it back to 0.
void DrawLayout(Board& board, Random& random, int16_t board_number, int16_t& side_pair_count);

}  // namespace kelvara
