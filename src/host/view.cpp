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

std::optional<ViewRect> ChangedArea(const std::vector<uint32_t>& before,
                                    const std::vector<uint32_t>& after) {
  int left = kScreenWidth;
  int right = -1;
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint32_t* old_row = &before[static_cast<std::size_t>(y) * kScreenWidth];
    const uint32_t* new_row = &after[static_cast<std::size_t>(y) * kScreenWidth];
    if (std::equal(old_row, old_row + kScreenWidth, new_row)) continue;
    if (top < 0) top = y;
    bottom = y;
    const auto [first, unused] = std::mismatch(old_row, old_row + kScreenWidth, new_row);
    left = std::min(left, static_cast<int>(first - old_row));
    int last = kScreenWidth - 1;
    while (old_row[last] == new_row[last]) --last;
    right = std::max(right, last);
  }
  if (top < 0) return std::nullopt;
  return ViewRect{left, top, right - left + 1, bottom - top + 1};
}

ViewRect AreaInOutput(ViewRect picture, ViewRect screen_area) {
  constexpr int kBlendMargin = 2;
  const auto edge = [](int offset, int at, int screen, int output) {
    return offset + static_cast<int>(static_cast<long long>(at) * output / screen);
  };
  const int left = std::max(
      picture.x, edge(picture.x, screen_area.x, kScreenWidth, picture.width) - kBlendMargin);
  const int top = std::max(
      picture.y, edge(picture.y, screen_area.y, kScreenHeight, picture.height) - kBlendMargin);
  const int right =
      std::min(picture.x + picture.width,
               edge(picture.x, screen_area.x + screen_area.width + 1, kScreenWidth, picture.width) +
                   kBlendMargin);
  const int bottom = std::min(
      picture.y + picture.height,
      edge(picture.y, screen_area.y + screen_area.height + 1, kScreenHeight, picture.height) +
          kBlendMargin);
  return {left, top, right - left, bottom - top};
}

std::optional<PresentPlan> PlanPresent(ViewSize output, bool redraw_all, ViewRect shown_rect,
                                       const std::vector<uint32_t>& shown,
                                       const std::vector<uint32_t>& picture) {
  const ViewRect rect = PictureRect(output);
  const bool whole = redraw_all || rect != shown_rect || shown.size() != picture.size();
  if (!whole) {
    const std::optional<ViewRect> changed = ChangedArea(shown, picture);
    if (!changed) return std::nullopt;
    return PresentPlan{*changed, AreaInOutput(rect, *changed), {}};
  }
  PresentPlan plan{{0, 0, kScreenWidth, kScreenHeight}, rect, {}};
  const int right = rect.x + rect.width;
  const int bottom = rect.y + rect.height;
  const ViewRect bars[] = {{0, 0, output.width, rect.y},
                           {0, bottom, output.width, output.height - bottom},
                           {0, rect.y, rect.x, rect.height},
                           {right, rect.y, output.width - right, rect.height}};
  for (const ViewRect& bar : bars) {
    if (bar.width > 0 && bar.height > 0) plan.bars.push_back(bar);
  }
  return plan;
}

ViewSize InitialWindowSize(ViewSize usable_desktop) {
  const int height_room = usable_desktop.height - kTitleBarAllowance;
  int unit = std::min(usable_desktop.width / 4, height_room / 3);
  unit = Clamp(unit, kSmallestWindowSize.width / 4, kLargestWindow.width / 4);
  return {unit * 4, unit * 3};
}

}  // namespace kelvara
