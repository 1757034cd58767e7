#include "device/random.h"

namespace kelvara {

void Random::Reseed(double) {}
void Random::ReseedFromClock() {}
double Random::NextRandom() { return 0; }
int16_t Random::RandomDraw(int16_t, int16_t base) { return base; }

}  // namespace kelvara
