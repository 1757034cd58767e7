#include "rules/player_turn.h"

namespace kelvara {

State PlayerTurn(Game& /*game*/) { return State::kEnd; }

}  // namespace kelvara
