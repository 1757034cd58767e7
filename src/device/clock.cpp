#include "device/clock.h"

#include "host/host.h"

namespace kelvara {

uint32_t Clock::TickCount() const { return host_.TickCount(); }
double Clock::TickTime() const { return host_.TickTime(); }
void Clock::WaitTicks(uint16_t) {}
void Clock::WaitSeconds(uint16_t) {}
void Clock::WaitUntil(double) {}
void Clock::WaitChanges(uint32_t) {}

}  // namespace kelvara
