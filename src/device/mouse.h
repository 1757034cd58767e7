// The mouse driver as the game sees it: reset, a visibility level that hide lowers and show
// raises (never above visible), position within limits, and press counts per button that
// survive until they are read. The pointer is drawn by the host over the picture, never into
// the screen's attributes.
#pragma once

#include <array>
#include <cstdint>

namespace kelvara {

class Host;

struct Point {
  int16_t x = 0;
  int16_t y = 0;
};

class Mouse {
 public:
  explicit Mouse(Host* host = nullptr) : host_(host) {}

  // Function 0: answers the number of buttons (0 without a driver) and hides the pointer.
  int16_t Reset();
  void MouseShow();                              // function 1
  void MouseHide();                              // function 2
  [[nodiscard]] Point MouseGetPosition() const;  // function 3
  void MouseSetPosition(int x, int y);           // function 4, kept within the limits
  // Functions 7 and 8: x-min, y-min, x-max, y-max.
  void MouseSetLimits(int x_min, int y_min, int x_max, int y_max);
  // Function 5 for button 0 (left) or 1 (right): presses since the last call; restarts at 0.
  int16_t TakePressCount(int button);

  // Input from the host: the real pointer moved, or a button went down.
  void MoveTo(int x, int y);
  void Press(int button);

  // Presses not yet taken, which the game reads with the pointer's place when it takes them.
  [[nodiscard]] bool HasPresses() const { return presses_[0] > 0 || presses_[1] > 0; }
  [[nodiscard]] bool Visible() const { return installed_ && level_ == 0; }
  [[nodiscard]] int Level() const { return level_; }
  [[nodiscard]] int XMin() const { return x_min_; }
  [[nodiscard]] int XMax() const { return x_max_; }
  [[nodiscard]] int YMin() const { return y_min_; }
  [[nodiscard]] int YMax() const { return y_max_; }
  [[nodiscard]] uint64_t Version() const { return version_; }

 private:
  void Clamp();
  Host* host_;
  int buttons_ = 0;
  bool installed_ = false;
  int level_ = -1;
  int x_ = 320;
  int y_ = 100;
  int x_min_ = 0;
  int x_max_ = 639;
  int y_min_ = 0;
  int y_max_ = 199;
  std::array<int16_t, 2> presses_{};
  uint64_t version_ = 0;
};

}  // namespace kelvara
