#include "host/view.h"

#include <algorithm>
#include <cmath>

#include "device/screen.h"

namespace kelvara {
namespace {

constexpr ViewSize kLargestWindow = {1280, 960};
// Room left for the window's title bar and frame, which the desktop adds around it.
constexpr int kTitleBarAllowance = 48;

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

ViewRect PictureRect(ViewSize output) {
  ViewRect rect;
  if (output.width * 3 > output.height * 4) {
    rect.height = output.height;
    rect.width = static_cast<int>(std::lround(output.height * 4.0 / 3.0));
  } else {
    rect.width = output.width;
    rect.height = static_cast<int>(std::lround(output.width * 3.0 / 4.0));
  }
  rect.x = (output.width - rect.width) / 2;
  rect.y = (output.height - rect.height) / 2;
  return rect;
}

ViewSize PreScaledSize(ViewRect picture) {
  const int x_factor = std::max(1, picture.width / kScreenWidth);
  const int y_factor = std::max(1, picture.height / kScreenHeight);
  return {kScreenWidth * x_factor, kScreenHeight * y_factor};
}

ScreenPixel WindowPointToPixel(int x, int y, ViewSize window, ViewSize output) {
  const ViewRect picture = PictureRect(output);
  if (window.width <= 0 || window.height <= 0 || picture.width <= 0 || picture.height <= 0) {
    return {};
  }
  // The centre of the point, in output pixels, then in screen pixels.
  const double output_x = (x + 0.5) * output.width / window.width;
  const double output_y = (y + 0.5) * output.height / window.height;
  const auto pixel_x =
      static_cast<int>(std::floor((output_x - picture.x) * kScreenWidth / picture.width));
  const auto pixel_y =
      static_cast<int>(std::floor((output_y - picture.y) * kScreenHeight / picture.height));
  return {Clamp(pixel_x, 0, kScreenWidth - 1), Clamp(pixel_y, 0, kScreenHeight - 1)};
}

ViewSize InitialWindowSize(ViewSize usable_desktop) {
  const int height_room = usable_desktop.height - kTitleBarAllowance;
  int unit = std::min(usable_desktop.width / 4, height_room / 3);
  unit = Clamp(unit, kSmallestWindowSize.width / 4, kLargestWindow.width / 4);
  return {unit * 4, unit * 3};
}

}  // namespace kelvara
