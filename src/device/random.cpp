#include "device/random.h"

#include <cmath>
#include <cstring>

#include "device/host.h"

namespace kelvara {
namespace {

constexpr uint32_t kMultiplier = 0xFD43FD;
constexpr uint32_t kIncrement = 0xC39EC3;
constexpr uint32_t kMask = 0xFFFFFF;
constexpr double kModulus = 16777216.0;

}  // namespace

void Random::Reseed(double value) {
  // The double's bytes as they lie in memory (memcpy, not std::bit_cast, which the browser
  // build's library lacks).
  uint64_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  const auto w2 = static_cast<uint32_t>((bits >> 32) & 0xFFFF);
  const auto w3 = static_cast<uint32_t>(bits >> 48);
  state_ = ((w2 ^ w3) << 8) | (state_ & 0xFF);
}

void Random::ReseedFromClock() {
  // Without a clock there is nothing to reseed from and the sequence just runs on.
  if (clock_ == nullptr) return;
  const int seconds = ((clock_->TimeOfDaySeconds() % 60) + 60) % 60;
  Reseed(seconds);
}

double Random::NextRandom() {
  const uint64_t next = static_cast<uint64_t>(state_) * kMultiplier + kIncrement;
  state_ = static_cast<uint32_t>(next) & kMask;
  return state_ / kModulus;
}

int16_t Random::RandomDraw(int16_t n, int16_t base) {
  ReseedFromClock();
  const double r = NextRandom();
  return static_cast<int16_t>(std::floor(r * n) + base);
}

}  // namespace kelvara
