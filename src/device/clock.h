// Timed waits on the PC tick clock (about 18.2 ticks a second). A wait counts changes of the
// low 16 bits of the tick count, so it lasts between target - 1 and target tick periods.
#pragma once

#include <cstdint>

namespace kelvara {

class Host;

inline constexpr uint32_t kTicksPerGameSecond = 18;

class Clock {
 public:
  explicit Clock(Host& host) : host_(host) {}

  // Return at once for 0; otherwise wait until the tick count has changed n times.
  void WaitTicks(uint16_t n);
  // WaitTicks of 18 * n, counted in 32 bits.
  void WaitSeconds(uint16_t n);
  // Wait until the fine clock has reached the given time (the end of the note queue), which
  // may fall inside a tick: the game goes on at that moment, not at the next tick.
  void WaitUntil(double tick_time);

 private:
  void WaitChanges(uint32_t target);
  Host& host_;
};

}  // namespace kelvara
