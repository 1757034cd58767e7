#include "shell/turn_change.h"

namespace kelvara {

PieceCount CountPieces(const Board& /*board*/) { return {}; }

void WriteScoreLine(Game& /*game*/, int16_t /*red*/, int16_t /*white*/) {}

BoardFull TurnChange(Game& /*game*/) { return BoardFull::kNo; }

}  // namespace kelvara
