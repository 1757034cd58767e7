/*
 * Draws on a machine's screen and mouse, renders the whole display with RenderPicture, and
 * compares single pixels as 0xRRGGBB values. The pictures are snapshots: a later change to the
 * screen or the pointer shows only in a new render, so the tests render before and after each
 * change. Reading attributes back with ReadPixel shows that palette and pointer affect the picture
 * alone.
 */
#include "host/picture.h"

#include <gtest/gtest.h>

#include "device/font.h"
#include "device/machine.h"
#include "host/headless/headless_host.h"

namespace kelvara {
namespace {

struct PictureFixture : testing::Test {
  PictureFixture() : machine(host) {}
  // Pixels are stored row by row from the top left; x and y are not checked, so they must lie on
  // the screen.
  uint32_t At(const std::vector<uint32_t>& picture, int x, int y) {
    return picture[y * kScreenWidth + x];
  }
  // Must stay above the machine: members are built in declaration order, and the machine's
  // constructor takes the host.
  HeadlessHost host{HeadlessOptions{}};
  Machine machine;
};

TEST(PaletteTest, TheStandardSixteenColours) {
  // Colour 6 breaks the pattern of the first eight: it is brown, with green at 0x55, not the dark
  // yellow 0xAAAA00.
  const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(PaletteRgb(colour), expected[colour]) << colour;
  }
}

TEST_F(PictureFixture, AttributeZeroShowsTheBackgroundTheGameSet) {
  Screen& screen = machine.screen;
  screen.SetGraphicsMode();
  screen.FillBox(0, 0, 9, 9, 4);
  screen.FillBox(10, 0, 19, 9, 1);
  std::vector<uint32_t> picture = RenderPicture(machine);
  EXPECT_EQ(At(picture, 5, 5), 0xAA0000u);
  EXPECT_EQ(At(picture, 100, 100), 0x000000u) << "the palette starts as the identity";
  // The second argument becomes what attribute 0 shows, so pixels nobody has drawn turn blue
  // without being redrawn.
  screen.SetColours(13, 1);
  picture = RenderPicture(machine);
  EXPECT_EQ(At(picture, 100, 100), 0x0000AAu);
  EXPECT_EQ(At(picture, 15, 5), 0x0000AAu) << "attributes 0 and 1 look alike during play";
  EXPECT_EQ(screen.ReadPixel(100, 100), 0);
}

TEST_F(PictureFixture, TextModeCellsUseTheFontAndBlink) {
  Screen& screen = machine.screen;
  screen.SetTextMode();
  screen.SetColours(14, 1);
  // Row and column count from 1: row 2, column 3 starts at pixel x = (3 - 1) * 8 = 16, y = (2 - 1)
  // * 8 = 8, and the next cell at x = 24.
  screen.MoveTextCursor(2, 3);
  screen.PrintText("A", LineEnd::kNo);
  // Adding 16 to a foreground makes it blink, here in colour 12. The new background applies to
  // later text only; the first cell keeps its blue.
  screen.SetColours(16 + 12, 2);
  screen.PrintText("A", LineEnd::kNo);
  const Glyph& glyph = GlyphFor('A');
  const std::vector<uint32_t> shown = RenderPicture(machine, {.pointer = true, .blink_on = true});
  const std::vector<uint32_t> blinked =
      RenderPicture(machine, {.pointer = true, .blink_on = false});
  int glyph_pixels = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The top bit of a glyph row is its leftmost pixel.
      const bool set = (glyph[y] & (0x80 >> x)) != 0;
      glyph_pixels += set;
      EXPECT_EQ(At(shown, 16 + x, 8 + y), set ? 0xFFFF55u : 0x0000AAu) << x << "," << y;
      EXPECT_EQ(At(shown, 24 + x, 8 + y), set ? 0xFF5555u : 0x00AA00u) << x << "," << y;
      EXPECT_EQ(At(blinked, 24 + x, 8 + y), 0x00AA00u) << "blinking text is off in this phase";
      EXPECT_EQ(At(blinked, 16 + x, 8 + y), At(shown, 16 + x, 8 + y)) << "steady text stays";
    }
  }
  // Guards against a blank glyph, which would let the loop pass on background alone.
  EXPECT_GT(glyph_pixels, 8);
}

TEST_F(PictureFixture, ThePointerIsDrawnOnlyWhileTheDriverShowsIt) {
  Screen& screen = machine.screen;
  screen.SetGraphicsMode();
  screen.SetColours(13, 1);
  Mouse& mouse = machine.mouse;
  ASSERT_EQ(mouse.Reset(), 2);
  mouse.MouseSetPosition(100, 50);
  const std::vector<uint32_t> hidden = RenderPicture(machine);
  mouse.MouseShow();
  const std::vector<uint32_t> shown = RenderPicture(machine);
  EXPECT_EQ(At(hidden, 100, 50), 0x0000AAu);
  EXPECT_EQ(At(shown, 100, 50), 0x000000u) << "the hot spot is the arrow's black tip";
  EXPECT_EQ(At(shown, 101, 53), 0xFFFFFFu) << "the arrow's body is white";
  EXPECT_EQ(At(shown, 99, 50), 0x0000AAu) << "nothing left of the hot spot";
  EXPECT_EQ(At(shown, 100, 49), 0x0000AAu) << "nothing above the hot spot";
  // The option can leave out a pointer the driver is showing, but the default draws it.
  EXPECT_EQ(RenderPicture(machine, {.pointer = false}), hidden);
  EXPECT_EQ(screen.ReadPixel(100, 50), 0) << "the pointer never reaches the attributes";

  mouse.MouseSetPosition(639, 199);
  const std::vector<uint32_t> corner = RenderPicture(machine);
  EXPECT_EQ(At(corner, 639, 199), 0x000000u) << "the arrow is cut at the screen's edge";
  mouse.MouseHide();
  EXPECT_EQ(RenderPicture(machine), hidden);
}

}  // namespace
}  // namespace kelvara
