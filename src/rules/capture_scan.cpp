#include "rules/capture_scan.h"

namespace kelvara {

int16_t ScanDirection(const Board& /*board*/, int /*column*/, int /*row*/, Mover /*mover*/,
                      int /*direction*/) {
  return 0;
}

CaptureCounts CaptureScan(const Board& /*board*/, int /*column*/, int /*row*/, Mover /*mover*/) {
  return {};
}

}  // namespace kelvara
