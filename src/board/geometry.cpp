#include "board/geometry.h"

namespace kelvara {

CellState CellStateOf(int /*probe_attribute*/) { return CellState::kOther; }
CellState ReadCell(const Board& /*board*/, int /*column*/, int /*row*/) { return CellState::kOther; }
void PlaceTile(Board& /*board*/, Tile /*tile*/, int /*column*/, int /*row*/) {}
void DrawGrid(Board& /*board*/) {}
void DrawEmptyCells(Board& /*board*/) {}
void DrawOuterLines(Board& /*board*/) {}
void ConstructBoard(Board& /*board*/) {}

}  // namespace kelvara
