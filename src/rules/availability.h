// Does the player (Red) have at least one capturing move?
#pragma once

#include <cstdint>

#include "game/game.h"

namespace kelvara {

// 1 when some Empty cell lets Red capture, else 0. With mouse_flag set the pointer is hidden
// around the search and shown again afterwards. Draws nothing.
[[nodiscard]] int16_t MoveAvailabilityCheck(Game& game, int16_t mouse_flag);

}  // namespace kelvara
