// Where the 640 x 200 picture stands in the window and which screen pixel lies under a point.
// The picture keeps the 4:3 shape of the monitors the game was made for and is letterboxed in
// black; all sizes are in output pixels (the drawable area), which on a high-DPI display are
// more than the window's logical points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

struct ViewSize {
  int width = 0;
  int height = 0;
  bool operator==(const ViewSize&) const = default;
};

struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ViewRect&) const = default;
};

struct ScreenPixel {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPixel&) const = default;
};

// The window may not become smaller than this: below it, screen pixels would be lost.
inline constexpr ViewSize kSmallestWindowSize = {640, 480};

// The largest 4:3 rectangle centred in the output.
[[nodiscard]] ViewRect PictureRect(ViewSize output);

// The screen scaled up by the largest whole factor per axis that still fits the picture
// rectangle (at least 1): every screen pixel becomes an even block with sharp edges, and only
// the small remainder is scaled smoothly.
[[nodiscard]] ViewSize PreScaledSize(ViewRect picture);

// The screen pixel under the window point (x, y), in logical window coordinates; points in the
// black border give the nearest pixel of the edge.
[[nodiscard]] ScreenPixel WindowPointToPixel(int x, int y, ViewSize window, ViewSize output);

// The rectangles of screen pixels in which two pictures (640 x 200 pixels each) differ, none
// when they are the same: a flipped cell, the pointer where it was and where it is, and the
// score each need no more than their own pixels drawn again. Changed 8 x 8 blocks next to each
// other in a row, and rows of blocks with the same span, form one rectangle, cut down to the
// pixels that changed in it; more than kMostChangedAreas become one around them all.
inline constexpr std::size_t kMostChangedAreas = 32;
[[nodiscard]] std::vector<ViewRect> ChangedAreas(const std::vector<uint32_t>& before,
                                                 const std::vector<uint32_t>& after);

// The output pixels that show a rectangle of screen pixels of the picture at picture, with a
// margin of two output pixels for the smooth scale's blend across its edges, within the picture.
[[nodiscard]] ViewRect AreaInOutput(ViewRect picture, ViewRect screen_area);

// What one present draws. When the whole output is drawn again (after a resize, a switch to or
// from full screen, a window that was exposed, a texture made afresh) the bars beside the
// picture are filled black, for the output may hold anything there, old pixels of the picture
// among them; otherwise only the changed parts of the picture are drawn (ChangedAreas).
struct PresentPlan {
  // The rectangles of screen pixels to scale again, and for each the output pixels to copy
  // the picture into (the rest is kept).
  std::vector<ViewRect> screen_areas;
  std::vector<ViewRect> output_areas;
  std::vector<ViewRect> bars;  // output pixels to fill black first
  // The whole output goes to the display; otherwise only the output areas do.
  bool whole = false;
};
// None when nothing needs drawing. redraw_all: the output or the texture was lost; shown_rect
// and shown: where the last picture stands in the output, and that picture.
[[nodiscard]] std::optional<PresentPlan> PlanPresent(ViewSize output, bool redraw_all,
                                                     ViewRect shown_rect,
                                                     const std::vector<uint32_t>& shown,
                                                     const std::vector<uint32_t>& picture);

// The size a new window opens at: the largest 4:3 that fits the usable desktop with room for
// a title bar, at most 1280 x 960 and at least 640 x 480.
[[nodiscard]] ViewSize InitialWindowSize(ViewSize usable_desktop);

}  // namespace kelvara
