#include "host/view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kelvara {

void PrintTo(const ViewRect& rect, std::ostream* out) {
  *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << "}";
}

namespace {

TEST(PictureRectTest, KeepsFourByThreeCentredInBlack) {
  EXPECT_EQ(PictureRect({1280, 960}), (ViewRect{0, 0, 1280, 960}));
  EXPECT_EQ(PictureRect({1920, 1080}), (ViewRect{240, 0, 1440, 1080}));
  EXPECT_EQ(PictureRect({800, 700}), (ViewRect{0, 50, 800, 600}));
  EXPECT_EQ(PictureRect({641, 481}), (ViewRect{0, 0, 641, 481}));
}

TEST(PreScaledSizeTest, LargestWholeFactorPerAxisThatFits) {
  EXPECT_EQ(PreScaledSize({0, 0, 1280, 960}), (ViewSize{1280, 800}));
  EXPECT_EQ(PreScaledSize({240, 0, 1440, 1080}), (ViewSize{1280, 1000}));
  EXPECT_EQ(PreScaledSize({0, 0, 641, 481}), (ViewSize{640, 400}));
  // Smaller than the screen: no pre-scale, the smooth scale shrinks it.
  EXPECT_EQ(PreScaledSize({0, 0, 320, 240}), (ViewSize{640, 200}));
}

TEST(ChangedAreasTest, EachChangeInARectangleOfItsOwnCutDownToItsPixels) {
  const std::vector<uint32_t> before(640 * 200, 0x0000AA);
  EXPECT_TRUE(ChangedAreas(before, before).empty());
  std::vector<uint32_t> after = before;
  after[9 * 640 + 25] = 0xAAAAAA;  // the boss screen's cursor, one pixel of it
  EXPECT_EQ(ChangedAreas(before, after), (std::vector<ViewRect>{{25, 9, 1, 1}}));
  after[15 * 640 + 30] = 0xAAAAAA;
  after[12 * 640 + 24] = 0xAAAAAA;
  EXPECT_EQ(ChangedAreas(before, after), (std::vector<ViewRect>{{24, 9, 7, 7}}));
  // Far apart: a cell at the bottom right and the score at the top left, each apart.
  after[199 * 640 + 639] = 0;
  after[0] = 0;
  EXPECT_EQ(ChangedAreas(before, after),
            (std::vector<ViewRect>{{0, 0, 1, 1}, {24, 9, 7, 7}, {639, 199, 1, 1}}));
}

TEST(ChangedAreasTest, NeighbouringBlocksJoinAcrossARowAndDownAColumnOfTheSameSpan) {
  const std::vector<uint32_t> before(640 * 200, 0);
  std::vector<uint32_t> after = before;
  const auto paint = [&](int x, int y, int width, int height) {
    for (int row = y; row < y + height; ++row) {
      std::fill_n(after.begin() + row * 640 + x, width, 0xFFFFFF);
    }
  };
  paint(100, 50, 20, 30);  // blocks 12..14 across, rows 6..9 down: one rectangle
  paint(300, 40, 4, 4);    // a block of its own beside it
  paint(0, 80, 640, 1);    // a whole line below, in the next rows of blocks
  EXPECT_EQ(ChangedAreas(before, after),
            (std::vector<ViewRect>{{300, 40, 4, 4}, {100, 50, 20, 30}, {0, 80, 640, 1}}));
}

TEST(ChangedAreasTest, TooManyBecomeOneAroundThemAll) {
  const std::vector<uint32_t> before(640 * 200, 0);
  std::vector<uint32_t> after = before;
  // Every other block of the first two rows of blocks: 80 rectangles.
  for (int x = 0; x < 640; x += 16) {
    after[x + 3] = 1;
    after[9 * 640 + x + 5] = 1;
  }
  EXPECT_EQ(ChangedAreas(before, after), (std::vector<ViewRect>{{3, 0, 627, 10}}));
}

TEST(AreaInOutputTest, CoversTheScaledPixelsWithAMarginWithinThePicture) {
  // 2 x 4.8 output pixels a screen pixel: the cell of text row 2, column 4.
  EXPECT_EQ(AreaInOutput({0, 0, 1280, 960}, {24, 8, 8, 8}), (ViewRect{46, 36, 22, 47}));
  // In a pillarboxed full screen, from the picture's own corner on.
  EXPECT_EQ(AreaInOutput({240, 0, 1440, 1080}, {0, 0, 640, 200}), (ViewRect{240, 0, 1440, 1080}));
  EXPECT_EQ(AreaInOutput({240, 0, 1440, 1080}, {639, 199, 1, 1}), (ViewRect{1675, 1072, 5, 8}));
}

// After a resize or a switch to or from full screen the output may hold old pixels of the
// picture anywhere: the bars beside the new picture are filled black, and with the picture
// they cover the whole output, once. A change of a few pixels draws only those again.
TEST(PlanPresentTest, TheWholeOutputAfterAResizeOrASwitchOnlyTheChangeOtherwise) {
  const std::vector<uint32_t> before(640 * 200, 0x0000AA);
  std::vector<uint32_t> after = before;
  after[9 * 640 + 25] = 0xAAAAAA;
  const ViewRect window{0, 0, 1280, 960};
  struct Case {
    const char* name;
    ViewSize output;
    bool redraw_all;
    std::vector<ViewRect> bars;
  };
  const Case kCases[] = {
      {"a wider window", {1600, 960}, false, {{0, 0, 160, 960}, {1440, 0, 160, 960}}},
      {"a taller window", {1280, 1000}, false, {{0, 0, 1280, 20}, {0, 980, 1280, 20}}},
      {"full screen", {1920, 1080}, true, {{0, 0, 240, 1080}, {1680, 0, 240, 1080}}},
      {"an odd size", {1001, 700}, false, {{0, 0, 34, 700}, {967, 0, 34, 700}}},
      {"back to the window", {1280, 960}, true, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<PresentPlan> plan =
        PlanPresent(c.output, c.redraw_all, window, before, after);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->screen_areas, (std::vector<ViewRect>{{0, 0, 640, 200}}));
    EXPECT_EQ(plan->output_areas, (std::vector<ViewRect>{PictureRect(c.output)}));
    EXPECT_EQ(plan->bars, c.bars);
    EXPECT_TRUE(plan->whole);
    const ViewRect picture = plan->output_areas.front();
    long covered = static_cast<long>(picture.width) * picture.height;
    for (const ViewRect& bar : plan->bars) covered += static_cast<long>(bar.width) * bar.height;
    EXPECT_EQ(covered, static_cast<long>(c.output.width) * c.output.height);
  }

  const std::optional<PresentPlan> blink = PlanPresent({1280, 960}, false, window, before, after);
  ASSERT_TRUE(blink.has_value());
  EXPECT_EQ(blink->screen_areas, (std::vector<ViewRect>{{25, 9, 1, 1}}));
  EXPECT_EQ(blink->output_areas, (std::vector<ViewRect>{AreaInOutput(window, {25, 9, 1, 1})}));
  EXPECT_TRUE(blink->bars.empty());
  EXPECT_FALSE(blink->whole);
  // A change far from it is drawn, and goes to the display, as a rectangle of its own.
  after[199 * 640 + 639] = 0;
  const std::optional<PresentPlan> two = PlanPresent({1280, 960}, false, window, before, after);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->output_areas, (std::vector<ViewRect>{AreaInOutput(window, {25, 9, 1, 1}),
                                                      AreaInOutput(window, {639, 199, 1, 1})}));
  EXPECT_EQ(PlanPresent({1280, 960}, false, window, after, after), std::nullopt);
}

TEST(InitialWindowSizeTest, LargestFourByThreeThatFitsUpTo1280By960) {
  EXPECT_EQ(InitialWindowSize({1600, 1200}), (ViewSize{1280, 960}));
  EXPECT_EQ(InitialWindowSize({1920, 1040}), (ViewSize{1280, 960}));
  EXPECT_EQ(InitialWindowSize({1366, 740}), (ViewSize{920, 690}));
  EXPECT_EQ(InitialWindowSize({800, 600}), (ViewSize{736, 552}));
  EXPECT_EQ(InitialWindowSize({400, 300}), (ViewSize{640, 480}));
}

// Pairs of window points on either side of a cell edge (x = 30 + 25k, y = 25 + 11k): the
// player's clicks on the grid lines are refused and those just inside a cell are not, so the
// pixel the driver reports must change exactly where the picture shows the edge.
struct EdgeCase {
  const char* name;
  ViewSize window;
  ViewSize output;
  int x;  // the first window point of the edge pixel
  int y;
  ScreenPixel edge;
};

class EdgeTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTest, PointOnTheEdgeAndTheOneBefore) {
  const EdgeCase& c = GetParam();
  EXPECT_EQ(WindowPointToPixel(c.x, c.y, c.window, c.output), c.edge);
  EXPECT_EQ(WindowPointToPixel(c.x - 1, c.y - 1, c.window, c.output),
            (ScreenPixel{c.edge.x - 1, c.edge.y - 1}));
}

INSTANTIATE_TEST_SUITE_P(
    WindowSizes, EdgeTest,
    testing::Values(EdgeCase{"exact_2x_by_4_8", {1280, 960}, {1280, 960}, 60, 120, {30, 25}},
                    EdgeCase{"last_row_line", {1280, 960}, {1280, 960}, 110, 859, {55, 179}},
                    EdgeCase{"small_1_25_by_3", {800, 600}, {800, 600}, 37, 75, {30, 25}},
                    EdgeCase{"pillarboxed", {1000, 600}, {1000, 600}, 137, 75, {30, 25}},
                    EdgeCase{"letterboxed", {800, 700}, {800, 700}, 37, 125, {30, 25}},
                    EdgeCase{"odd_641_by_481", {641, 481}, {641, 481}, 30, 60, {30, 25}},
                    EdgeCase{"odd_board_line", {641, 481}, {641, 481}, 606, 60, {605, 25}},
                    EdgeCase{"full_screen_1080p", {1920, 1080}, {1920, 1080}, 307, 135, {30, 25}},
                    EdgeCase{"high_dpi_2x", {640, 480}, {1280, 960}, 30, 60, {30, 25}},
                    EdgeCase{"high_dpi_odd", {1001, 751}, {2002, 1502}, 47, 94, {30, 25}},
                    EdgeCase{
                        "high_dpi_last_column", {1001, 751}, {2002, 1502}, 907, 94, {580, 25}}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST(WindowPointToPixelTest, BorderGivesTheNearestEdgePixel) {
  EXPECT_EQ(WindowPointToPixel(50, 10, {1000, 600}, {1000, 600}), (ScreenPixel{0, 3}));
  EXPECT_EQ(WindowPointToPixel(950, 599, {1000, 600}, {1000, 600}), (ScreenPixel{639, 199}));
  EXPECT_EQ(WindowPointToPixel(-5, -5, {800, 700}, {800, 700}), (ScreenPixel{0, 0}));
}

// Every cell edge of the grid, in windows at least as wide as the screen: the edge pixel is
// reached, and by the point just after the one that reports the pixel before it.
TEST(WindowPointToPixelTest, NoCellEdgeIsSkippedAtAnySize) {
  const ViewSize sizes[][2] = {{{640, 480}, {640, 480}},     {{641, 481}, {641, 481}},
                               {{1023, 767}, {1023, 767}},   {{1279, 1021}, {1279, 1021}},
                               {{1920, 1080}, {1920, 1080}}, {{1001, 751}, {2002, 1502}},
                               {{1440, 900}, {2880, 1800}}};
  for (const auto& [window, output] : sizes) {
    for (int k = 0; k <= 23; ++k) {
      const int edge = 30 + 25 * k;
      int point = 0;
      while (WindowPointToPixel(point, 0, window, output).x < edge) ++point;
      EXPECT_EQ(WindowPointToPixel(point, 0, window, output).x, edge)
          << window.width << "x" << window.height << " column edge " << edge;
    }
    for (int k = 0; k <= 14; ++k) {
      const int edge = 25 + 11 * k;
      int point = 0;
      while (WindowPointToPixel(0, point, window, output).y < edge) ++point;
      EXPECT_EQ(WindowPointToPixel(0, point, window, output).y, edge)
          << window.width << "x" << window.height << " row edge " << edge;
    }
  }
}

}  // namespace
}  // namespace kelvara
