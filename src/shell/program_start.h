// Program start: the graphics mode, the process-wide flags, the title and the mouse reset.
#pragma once

#include "game/game.h"

namespace kelvara {

// Returns kBoardConstruction.
[[nodiscard]] State ProgramStart(Game& game);

}  // namespace kelvara
