// S switches every sound of the game; the farewell screen is the only way the program ends.
#pragma once

#include <optional>

#include "game/game.h"

namespace kelvara {

std::optional<State> SoundToggle(Game& game);
// Thanks the player, waits for a key, leaves in the text mode: returns kEnd (exit status 0).
[[nodiscard]] State FarewellScreen(Game& game);

}  // namespace kelvara
