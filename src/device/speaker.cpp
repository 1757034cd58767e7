#include "device/speaker.h"

#include "device/clock.h"

namespace kelvara {

void Speaker::PlayTone(int, double) {}
void Speaker::Beep() {}
void Speaker::PlayGameOverTune() {}
bool Speaker::QueueEmpty() const { return true; }
void Speaker::Queue(int, double, double) {}

}  // namespace kelvara
