// Windows has no such sound server: the game's sound goes through SDL's output.
#include "host/sdl/pulse_out.h"

namespace kelvara {

bool PulseOut::Wanted() { return false; }

std::unique_ptr<PulseOut> PulseOut::Connect(Clock::time_point /*start*/, double /*amplitude*/) {
  return nullptr;
}

}  // namespace kelvara
