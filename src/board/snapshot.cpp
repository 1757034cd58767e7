#include "board/snapshot.h"

namespace kelvara {

void TakeSnapshot(const Board& /*board*/, BoardSnapshot& /*snapshot*/) {}
void RedrawColumn(Board& /*board*/, const BoardSnapshot& /*snapshot*/, int /*column*/) {}
void ClearSnapshot(BoardSnapshot& snapshot) {
  for (auto& slot : snapshot.slots) slot.clear();
}

}  // namespace kelvara
