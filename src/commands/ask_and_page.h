// Two steps several commands share: a yes/no question on the status line, and a page buffer
// for a command that covers the board.
#pragma once

#include <memory>
#include <string_view>

#include "game/game.h"

namespace kelvara {

// The answer to a yes/no question on the status line, 'Y' or 'N'; other keys are swallowed.
[[nodiscard]] char AskYesNo(Game& game, std::string_view key_set);

// A page buffer for a command that covers the board, which exists only on the screen; without
// one the command cannot open: a beep and nullptr.
[[nodiscard]] std::unique_ptr<PageBuffer> NewPageOrBeep(Game& game);

}  // namespace kelvara
