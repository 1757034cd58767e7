/*
 * Keeps the pointer's position, its limits, a show/hide level and two press counters, which the
 * host feeds and the game reads. Moves and new limits both clamp the position, so it stays inside
 * the limits. Changes of position or level raise version_; presses do not.
 */
#include "device/mouse.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "device/host.h"
#include "device/screen.h"

namespace kelvara {

int16_t Mouse::Reset() {
  const int buttons = host_ != nullptr ? host_->MouseButtons() : 0;
  buttons_ = std::max(buttons, 0);
  installed_ = buttons_ > 0;
  // Without buttons the old position, limits, level and counts are left as they were.
  if (!installed_) return 0;
  level_ = -1;
  x_ = 320;
  y_ = 100;
  x_min_ = 0;
  x_max_ = kScreenWidth - 1;
  y_min_ = 0;
  y_max_ = kScreenHeight - 1;
  presses_ = {};
  ++version_;
  return static_cast<int16_t>(buttons_);
}

void Mouse::MouseShow() {
  if (level_ >= 0) return;
  ++level_;
  ++version_;
}

void Mouse::MouseHide() {
  // Hides nest: two hides from level 0 give -2, and it takes two shows to return to 0.
  --level_;
  ++version_;
}

Point Mouse::MouseGetPosition() const {
  return {static_cast<int16_t>(x_), static_cast<int16_t>(y_)};
}

void Mouse::MouseSetPosition(int x, int y) { MoveTo(x, y); }

void Mouse::MouseSetLimits(int x_min, int y_min, int x_max, int y_max) {
  // Sorting first keeps min <= max through the cut below, which std::clamp requires.
  if (x_min > x_max) std::swap(x_min, x_max);
  if (y_min > y_max) std::swap(y_min, y_max);
  // The pointer stays on the screen whatever the limits say.
  x_min_ = std::clamp(x_min, 0, kScreenWidth - 1);
  x_max_ = std::clamp(x_max, 0, kScreenWidth - 1);
  y_min_ = std::clamp(y_min, 0, kScreenHeight - 1);
  y_max_ = std::clamp(y_max, 0, kScreenHeight - 1);
  Clamp();
}

int16_t Mouse::TakePressCount(int button) {
  if (button < 0 || button > 1) return 0;
  return std::exchange(presses_[button], int16_t{0});
}

void Mouse::MoveTo(int x, int y) {
  const int old_x = x_;
  const int old_y = y_;
  x_ = std::clamp(x, x_min_, x_max_);
  y_ = std::clamp(y, y_min_, y_max_);
  if (x_ != old_x || y_ != old_y) ++version_;
}

void Mouse::Press(int button) {
  if (!installed_ || button < 0 || button > 1) return;
  // The count stops at 32767 instead of wrapping to a negative number.
  if (presses_[button] < std::numeric_limits<int16_t>::max()) ++presses_[button];
}

void Mouse::Clamp() {
  const int x = std::clamp(x_, x_min_, x_max_);
  const int y = std::clamp(y_, y_min_, y_max_);
  if (x == x_ && y == y_) return;
  x_ = x;
  y_ = y;
  ++version_;
}

}  // namespace kelvara
