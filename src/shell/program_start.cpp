#include "shell/program_start.h"

namespace kelvara {

State ProgramStart(Game& /*game*/) { return State::kBoardConstruction; }

}  // namespace kelvara
