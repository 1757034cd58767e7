#include "rules/passes.h"

namespace kelvara {

State PlayerPass(Game& /*game*/) { return State::kEnd; }
State ComputerPass(Game& /*game*/) { return State::kEnd; }
State GameOver(Game& /*game*/) { return State::kEnd; }

}  // namespace kelvara
