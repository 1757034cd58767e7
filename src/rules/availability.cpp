#include "rules/availability.h"

namespace kelvara {

int16_t MoveAvailabilityCheck(Game& /*game*/, int16_t /*mouse_flag*/) { return 0; }

}  // namespace kelvara
