#include "rules/square_weights.h"

namespace kelvara {

void ComputeSquareWeights(const Board& /*board*/, int16_t /*board_number*/,
                          SquareWeights& /*weights*/) {}

}  // namespace kelvara
