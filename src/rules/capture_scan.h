// The single rule of play: how many of the opponent's pieces a piece placed on an origin cell
// would capture in each of the eight directions. It reads probe pixels only and draws nothing.
#pragma once

#include <array>
#include <cstdint>

#include "board/geometry.h"

namespace kelvara {

// Red or White.
using Mover = CellState;

// Directions 1..8 in the fixed order of every caller.
enum Direction : int {
  kEast = 1,
  kWest,
  kNorth,
  kSouth,
  kSouthEast,
  kNorthEast,
  kSouthWest,
  kNorthWest,
};

struct DirectionStep {
  int column_step;
  int row_step;
};
// Indexed by Direction - 1.
inline constexpr std::array<DirectionStep, 8> kDirectionSteps{
    {{+1, 0}, {-1, 0}, {0, -1}, {0, +1}, {+1, +1}, {+1, -1}, {-1, +1}, {-1, -1}}};

struct CaptureCounts {
  std::array<int16_t, 8> counts{};  // by Direction - 1
  int16_t total = 0;
};

// Pieces captured in one direction (1..8); 0 when the run is not closed by the mover.
[[nodiscard]] int16_t ScanDirection(const Board& board, int column, int row, Mover mover,
                                    int direction);
[[nodiscard]] CaptureCounts CaptureScan(const Board& board, int column, int row, Mover mover);

}  // namespace kelvara
