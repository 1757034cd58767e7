// B: the game hidden behind an imitation system prompt in the text mode until a key.
#pragma once

#include <optional>

#include "game/game.h"

namespace kelvara {

std::optional<State> BossScreen(Game& game);

}  // namespace kelvara
