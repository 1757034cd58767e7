#include "board/layouts.h"

namespace kelvara {

void ScatterBlockedCells(Board& /*board*/, Random& /*random*/) {}
void DrawLayout(Board& /*board*/, Random& /*random*/, int16_t /*board_number*/,
                int16_t& /*side_pair_count*/) {}

}  // namespace kelvara
