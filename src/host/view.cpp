/*
 * Places the picture in the output, maps window points back to screen pixels and plans what a
 * present draws. PlanPresent ties most of it together: it takes the place from PictureRect, then
 * either lists the whole output with its bars or runs ChangedAreas and turns each result into
 * output pixels with AreaInOutput. WindowPointToPixel uses the same PictureRect, so the pointer
 * and the drawn picture agree. Nothing is remembered between calls: the caller passes in the
 * rectangle and pixels last shown. Pixels lie row by row, kScreenWidth to a row, and both pictures
 * must cover the full screen.
 */
#include "host/view.h"

#include <algorithm>
#include <array>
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
  // Cross-multiplied to compare the shapes without rounding. 1920 x 1080 gives 5760 > 4320, so the
  // height limits: the picture is 1440 x 1080 at x = 240.
  if (output.width * 3 > output.height * 4) {
    rect.height = output.height;
    rect.width = static_cast<int>(std::lround(output.height * 4.0 / 3.0));
  } else {
    rect.width = output.width;
    rect.height = static_cast<int>(std::lround(output.width * 3.0 / 4.0));
  }
  // An odd spare pixel goes to the right or bottom: 801 x 600 gives an 800 wide picture at x = 0.
  rect.x = (output.width - rect.width) / 2;
  rect.y = (output.height - rect.height) / 2;
  return rect;
}

ViewSize PreScaledSize(ViewRect picture) {
  // Whole division drops the remainder: a 1440 x 1080 picture gives factors 2 and 5, so 1280 x
  // 1000. A picture smaller than the screen would give 0 without the max.
  const int x_factor = std::max(1, picture.width / kScreenWidth);
  const int y_factor = std::max(1, picture.height / kScreenHeight);
  return {kScreenWidth * x_factor, kScreenHeight * y_factor};
}

ScreenPixel WindowPointToPixel(int x, int y, ViewSize window, ViewSize output) {
  const ViewRect picture = PictureRect(output);
  // Guards the divisions below; an empty window or picture yields pixel (0, 0).
  if (window.width <= 0 || window.height <= 0 || picture.width <= 0 || picture.height <= 0) {
    return {};
  }
  // The centre of the point, in output pixels, then in screen pixels.
  const double output_x = (x + 0.5) * output.width / window.width;
  const double output_y = (y + 0.5) * output.height / window.height;
  // With a 960 x 540 window on a 1920 x 1080 output, x = 480 becomes 961 in output pixels, 721
  // into the picture, and so pixel 320.
  const auto pixel_x =
      static_cast<int>(std::floor((output_x - picture.x) * kScreenWidth / picture.width));
  const auto pixel_y =
      static_cast<int>(std::floor((output_y - picture.y) * kScreenHeight / picture.height));
  return {Clamp(pixel_x, 0, kScreenWidth - 1), Clamp(pixel_y, 0, kScreenHeight - 1)};
}

namespace {

// The smallest rectangle within area in which the two pictures differ, or none.
std::optional<ViewRect> ChangedWithin(const std::vector<uint32_t>& before,
                                      const std::vector<uint32_t>& after, ViewRect area) {
  int left = area.x + area.width;
  int right = -1;
  int top = -1;
  int bottom = -1;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const std::size_t row_start = static_cast<std::size_t>(y) * kScreenWidth + area.x;
    const uint32_t* old_row = &before[row_start];
    const uint32_t* new_row = &after[row_start];
    // Rows that are equal must be skipped here: the backward search below has no lower bound and
    // relies on a difference being in the row.
    if (std::equal(old_row, old_row + area.width, new_row)) continue;
    if (top < 0) top = y;
    bottom = y;
    const auto [first, unused] = std::mismatch(old_row, old_row + area.width, new_row);
    left = std::min(left, area.x + static_cast<int>(first - old_row));
    int last = area.width - 1;
    while (old_row[last] == new_row[last]) --last;
    right = std::max(right, area.x + last);
  }
  if (top < 0) return std::nullopt;
  // right and bottom are the last changed pixels themselves, hence the + 1.
  return ViewRect{left, top, right - left + 1, bottom - top + 1};
}

ViewRect Around(ViewRect a, ViewRect b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// Must divide both screen sizes evenly, or the pixels left over at the right and bottom would
// never be compared.
constexpr int kBlock = 8;
constexpr int kBlockColumns = kScreenWidth / kBlock;

// Which 8 x 8 blocks of a row of blocks differ.
std::array<bool, kBlockColumns> ChangedBlocks(const std::vector<uint32_t>& before,
                                              const std::vector<uint32_t>& after, int block_row) {
  std::array<bool, kBlockColumns> changed{};
  for (int y = block_row * kBlock; y < (block_row + 1) * kBlock; ++y) {
    const std::size_t row_start = static_cast<std::size_t>(y) * kScreenWidth;
    const uint32_t* old_row = &before[row_start];
    const uint32_t* new_row = &after[row_start];
    for (int column = 0; column < kBlockColumns; ++column) {
      const int x = column * kBlock;
      changed[column] =
          changed[column] || !std::equal(old_row + x, old_row + x + kBlock, new_row + x);
    }
  }
  return changed;
}

// A span of changed blocks, in block units, and the rows of blocks it covers.
struct Span {
  // end is one past the last changed column, so touching spans are found by end == column.
  int first = 0;
  int end = 0;
  int top = 0;
  int rows = 1;
};

// Changed columns 3, 4 and 7 give the spans 3 to 5 and 7 to 8, from left to right and never
// touching, so at most one open span can match each.
std::vector<Span> SpansOf(const std::array<bool, kBlockColumns>& changed, int block_row) {
  std::vector<Span> spans;
  for (int column = 0; column < kBlockColumns; ++column) {
    if (!changed[column]) continue;
    if (!spans.empty() && spans.back().end == column) {
      ++spans.back().end;
    } else {
      spans.push_back({column, column + 1, block_row});
    }
  }
  return spans;
}

}  // namespace

std::vector<ViewRect> ChangedAreas(const std::vector<uint32_t>& before,
                                   const std::vector<uint32_t>& after) {
  // The spans of the row of blocks above stay open while the row below has the same span,
  // and grow down into it.
  std::vector<Span> open;
  std::vector<Span> done;
  for (int block_row = 0; block_row < kScreenHeight / kBlock; ++block_row) {
    std::vector<Span> spans = SpansOf(ChangedBlocks(before, after, block_row), block_row);
    for (Span& span : spans) {
      const auto above = std::find_if(open.begin(), open.end(), [&](const Span& other) {
        return other.first == span.first && other.end == span.end;
      });
      if (above == open.end()) continue;
      span.top = above->top;
      span.rows = above->rows + 1;
      // What has been continued leaves open, so that only spans that ended above are moved to done
      // after this loop.
      open.erase(above);
    }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(spans);
  }
  // Spans that reach the bottom row of blocks have no row below to close them.
  done.insert(done.end(), open.begin(), open.end());

  std::vector<ViewRect> areas;
  for (const Span& span : done) {
    const ViewRect blocks{span.first * kBlock, span.top * kBlock, (span.end - span.first) * kBlock,
                          span.rows * kBlock};
    if (const std::optional<ViewRect> area = ChangedWithin(before, after, blocks)) {
      areas.push_back(*area);
    }
  }
  // The single rectangle also takes in unchanged pixels between the areas.
  if (areas.size() > kMostChangedAreas) {
    ViewRect all = areas.front();
    for (const ViewRect& area : areas) all = Around(all, area);
    areas.assign(1, all);
  }
  return areas;
}

ViewRect AreaInOutput(ViewRect picture, ViewRect screen_area) {
  constexpr int kBlendMargin = 2;
  // Multiplies before dividing to keep the fraction, in long long so the product cannot overflow
  // an int; the result is cut down to a whole pixel.
  const auto edge = [](int offset, int at, int screen, int output) {
    return offset + static_cast<int>(static_cast<long long>(at) * output / screen);
  };
  const int left = std::max(
      picture.x, edge(picture.x, screen_area.x, kScreenWidth, picture.width) - kBlendMargin);
  const int top = std::max(
      picture.y, edge(picture.y, screen_area.y, kScreenHeight, picture.height) - kBlendMargin);
  // The far edge is taken one screen pixel further on. In a 1440 wide picture at x = 240, an area
  // from 16 to 32 runs from 240 + 36 - 2 = 274 to 240 + 74 + 2 = 316.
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
  // Partial drawing needs the old pixels in the same place and a picture of equal size to compare
  // with. The rectangle does not reveal every resize: 800 x 600 and 801 x 600 share one, so the
  // caller must report those through redraw_all.
  const bool whole = redraw_all || rect != shown_rect || shown.size() != picture.size();
  if (!whole) {
    PresentPlan plan;
    plan.screen_areas = ChangedAreas(shown, picture);
    if (plan.screen_areas.empty()) return std::nullopt;
    // Keeps output_areas in step with screen_areas, index by index.
    for (const ViewRect& area : plan.screen_areas) {
      plan.output_areas.push_back(AreaInOutput(rect, area));
    }
    return plan;
  }
  PresentPlan plan{{{0, 0, kScreenWidth, kScreenHeight}}, {rect}, {}, true};
  const int right = rect.x + rect.width;
  const int bottom = rect.y + rect.height;
  // The top and bottom bars take the full width and the side bars only the picture's height, so
  // none overlap. Bars without area are dropped below.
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
  // Counting in units of 4 x 3 keeps the shape exact. A 1366 x 768 desktop leaves 720 in height,
  // so the unit is min(341, 240) and the window 960 x 720. On a tiny desktop the lower limit wins,
  // even if the window does not fit.
  const int height_room = usable_desktop.height - kTitleBarAllowance;
  int unit = std::min(usable_desktop.width / 4, height_room / 3);
  unit = Clamp(unit, kSmallestWindowSize.width / 4, kLargestWindow.width / 4);
  return {unit * 4, unit * 3};
}

}  // namespace kelvara
