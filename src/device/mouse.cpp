#include "device/mouse.h"

namespace kelvara {

int16_t Mouse::Reset() { return 0; }
void Mouse::MouseShow() {}
void Mouse::MouseHide() {}
Point Mouse::MouseGetPosition() const { return {}; }
void Mouse::MouseSetPosition(int, int) {}
void Mouse::MouseSetLimits(int, int, int, int) {}
int16_t Mouse::TakePressCount(int) { return 0; }
void Mouse::MoveTo(int, int) {}
void Mouse::Press(int) {}
void Mouse::Clamp() {}

}  // namespace kelvara
