#include "rules/computer_turn.h"

namespace kelvara {

ComputerEvaluation EvaluateComputerMoves(const Board& /*board*/, const SquareWeights& /*weights*/) {
  return {};
}

State ComputerTurn(Game& /*game*/) { return State::kEnd; }

}  // namespace kelvara
