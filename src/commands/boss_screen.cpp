#include "commands/boss_screen.h"

namespace kelvara {

std::optional<State> BossScreen(Game& /*game*/) { return std::nullopt; }

}  // namespace kelvara
