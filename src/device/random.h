// The 24-bit random generator with its reseed from the clock's seconds. Its arithmetic is
// exact: every random choice of the game (blocked cells, layout, coin, the computer's pick)
// comes from it, and tests replay games from a fixed time of day.
#pragma once

#include <cstdint>

namespace kelvara {

class Host;

class Random {
 public:
  static constexpr uint32_t kStartState = 0x050000;

  explicit Random(Host* clock = nullptr) : clock_(clock) {}

  // Bits 8..23 of the state become w2 XOR w3 of the IEEE-754 double of value; bits 0..7 stay.
  void Reseed(double value);
  // Reseeds from the seconds (0..59) of the host's time of day.
  void ReseedFromClock();
  // One step of S = (S * 16598013 + 12820163) mod 2^24; returns S / 2^24.
  double NextRandom();
  // ReseedFromClock, NextRandom, then floor(r * n) + base.
  int16_t RandomDraw(int16_t n, int16_t base);

  [[nodiscard]] uint32_t State() const { return state_; }
  void SetState(uint32_t state) { state_ = state & 0xFFFFFF; }

 private:
  Host* clock_;
  uint32_t state_ = kStartState;
};

}  // namespace kelvara
