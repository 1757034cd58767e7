// How much the computer likes each cell apart from its captures: edges and corners valued,
// the second row and column from each edge penalised, interior cells raised by the blocked
// cells around them.
#pragma once

#include <cstdint>

#include "game/game.h"

namespace kelvara {

// Fills weights[1..322] from the blocked cells on the screen and the layout number.
void ComputeSquareWeights(const Board& board, int16_t board_number, SquareWeights& weights);

}  // namespace kelvara
