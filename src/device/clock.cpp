#include "device/clock.h"

#include "device/host.h"

namespace kelvara {

void Clock::WaitTicks(uint16_t n) { WaitChanges(n); }

void Clock::WaitSeconds(uint16_t n) { WaitChanges(kTicksPerGameSecond * n); }

void Clock::WaitUntil(double tick_time) {
  while (host_.TickTime() < tick_time) host_.WaitForTime(tick_time);
}

void Clock::WaitChanges(uint32_t target) {
  if (target == 0) return;
  // Only the low 16 bits are watched; a host that lets two ticks pass in one wait still has
  // both counted, so a wait never runs long.
  auto last = static_cast<uint16_t>(host_.TickCount());
  uint32_t changes = 0;
  while (changes < target) {
    host_.WaitForTick();
    const auto now = static_cast<uint16_t>(host_.TickCount());
    changes += static_cast<uint16_t>(now - last);
    last = now;
  }
}

}  // namespace kelvara
