#include "shell/game_start.h"

namespace kelvara {

State GameStart(Game& /*game*/) { return State::kEnd; }

}  // namespace kelvara
