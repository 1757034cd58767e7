/*
 * Draws and prints on a Screen through its public calls, then reads the result back as pixels,
 * text cells, cursor position, palette or characters, and checks the font's glyph table on its
 * own. A test makes its own Screen, so no state passes from one to the next; one made without a
 * mode call already takes pixel drawing. Text positions count from 1 and pixels from 0, with 8 by
 * 8 pixel cells, so row r and column c begin at x = 8 * (c - 1), y = 8 * (r - 1). Two tests also
 * hand the Screen a recording host and compare the lines it wrote down.
 */
#include "device/screen.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "device/font.h"
#include "support/recording_host.h"

namespace kelvara {
namespace {

// Every pixel of the rectangle has the attribute.
bool AllPixels(const Screen& screen, int x1, int y1, int x2, int y2, int attribute) {
  // Both corners belong to the rectangle, and x1 <= x2 and y1 <= y2 must hold: with swapped
  // corners the loops never run and the answer is true without a pixel read. A rectangle reaching
  // off the screen fails, as ReadPixel gives -1 there.
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (screen.ReadPixel(x, y) != attribute) return false;
    }
  }
  return true;
}

// The result owns its bytes, so later drawing cannot change a picture taken before. Pointers do
// not convert to uint8_t, so the braces pick the vector's range constructor and not a list of two
// elements.
std::vector<uint8_t> Copy(const Screen& screen) {
  return {screen.Pixels(), screen.Pixels() + kScreenWidth * kScreenHeight};
}

TEST(ScreenTest, ReadPixelIsMinusOneOffTheScreenOnly) {
  Screen screen;
  // Filling with 6 keeps a real pixel apart from both the -1 of an outside read and the 0 of an
  // untouched screen.
  screen.FillBox(0, 0, 639, 199, 6);
  struct Case {
    int x, y, expected;
  };
  // The outside points lie one step past an edge, where an off-by-one in the bounds check would
  // show; the last two are opposite corners that still count as inside.
  for (const Case& c : {Case{640, 10, -1}, Case{-1, 10, -1}, Case{10, 200, -1}, Case{10, -1, -1},
                        Case{639, 199, 6}, Case{0, 0, 6}}) {
    EXPECT_EQ(screen.ReadPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST(ScreenTest, TextFillsItsWholeCellAndSpacesBlankIt) {
  Screen screen;
  screen.SetColours(13, 1);
  screen.FillBox(0, 0, 639, 199, 9);
  screen.MoveTextCursor(2, 5);
  screen.PrintText("A", LineEnd::kNo);
  // The cell is glyph in colour 13 on attribute 0, nothing of the 9 under it survives.
  std::set<int> seen;
  for (int y = 8; y < 16; ++y) {
    for (int x = 32; x < 40; ++x) seen.insert(screen.ReadPixel(x, y));
  }
  EXPECT_EQ(seen, (std::set<int>{0, 13}));
  // Column 6 starts at x = 40, so the 9 there shows that printing one character stays within its
  // own cell.
  EXPECT_TRUE(AllPixels(screen, 40, 8, 47, 15, 9));

  screen.MoveTextCursor(2, 5);
  screen.PrintText("   ", LineEnd::kNo);
  // Three spaces from column 5 cover x 32 to 55. The next two checks look just right of that and
  // just below it, and the cursor ends in column 8, after the last space.
  EXPECT_TRUE(AllPixels(screen, 32, 8, 55, 15, 0));
  EXPECT_TRUE(AllPixels(screen, 56, 8, 63, 15, 9));
  EXPECT_TRUE(AllPixels(screen, 32, 16, 55, 16, 9));
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 8);
}

TEST(ScreenTest, BackgroundColourGoesToThePaletteNotThePixels) {
  // The host is declared before the screen that gets its address, so it is destroyed after it.
  test::RecordingHost host;
  Screen screen(&host);
  screen.SetGraphicsMode();
  screen.SetColours(13, 1);
  EXPECT_EQ(screen.ReadPixel(100, 100), 0);
  EXPECT_EQ(screen.Palette0(), 1);
  EXPECT_EQ(screen.Foreground(), 13);
  // 29 & 15 is 13 and 17 & 15 is 1, so the screen's colours stay as they were, while the host is
  // still told the unmasked 29 and 17.
  screen.SetColours(29, 17);  // only the low four bits mean anything in graphics
  EXPECT_EQ(screen.Foreground(), 13);
  EXPECT_EQ(screen.Palette0(), 1);
  screen.SetGraphicsMode();
  EXPECT_EQ(screen.Palette0(), 0);
  EXPECT_EQ(host.trace, (std::vector<std::string>{"0 mode graphics", "0 colours 13 1",
                                                  "0 colours 29 17", "0 mode graphics"}));
}

TEST(ScreenTest, PrintReportsWhereItStartedAndWrapsPastColumn80) {
  test::RecordingHost host;
  Screen screen(&host);
  screen.SetTextMode();
  screen.SetColours(23, 1);
  screen.MoveTextCursor(3, 79);
  screen.PrintText("ABC", LineEnd::kNo);
  EXPECT_EQ(screen.Cell(3, 79).character, 'A');
  EXPECT_EQ(screen.Cell(3, 80).character, 'B');
  EXPECT_EQ(screen.Cell(4, 1).character, 'C');
  // Text mode keeps the whole foreground number: masked to four bits as in graphics, 23 would come
  // back as 7.
  EXPECT_EQ(screen.Cell(4, 1).foreground, 23);
  EXPECT_EQ(screen.Cell(4, 1).background, 1);
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 2);
  screen.PrintText("D", LineEnd::kYes);
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 1);
  // D starts where ABC left the cursor, at row 4, column 2. The wrapped ABC is reported as one
  // print at its starting place, not as one event for each row it touched.
  EXPECT_EQ(host.trace.back(), "0 print 4 2 \"D\"");
  EXPECT_EQ(host.trace[host.trace.size() - 2], "0 print 3 79 \"ABC\"");
}

TEST(ScreenTest, FillingTheLastColumnWrapsOnlyOnceWithALineEnd) {
  Screen screen;
  screen.SetTextMode();
  screen.MoveTextCursor(25, 80);
  screen.PrintText("Z", LineEnd::kNo);
  // Writing the very last cell must not scroll the screen away.
  EXPECT_EQ(screen.Cell(25, 80).character, 'Z');
  screen.MoveTextCursor(10, 1);
  // Eighty characters from column 1 end exactly at column 80. The line end must then complete that
  // one wrap and give row 11; wrapping at once and adding the line end after it would give row 12.
  screen.PrintText(std::string(80, 'x'), LineEnd::kYes);
  EXPECT_EQ(screen.CursorRow(), 11);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.Cell(11, 1).character, ' ');
}

TEST(ScreenTest, LineEndOnTheBottomRowScrollsTextMode) {
  Screen screen;
  screen.SetTextMode();
  screen.MoveTextCursor(2, 1);
  screen.PrintText("top", LineEnd::kNo);
  screen.SetColours(14, 4);
  screen.MoveTextCursor(25, 1);
  screen.PrintText("last", LineEnd::kYes);
  EXPECT_EQ(screen.Cell(1, 1).character, 't');
  EXPECT_EQ(screen.Cell(24, 1).character, 'l');
  EXPECT_EQ(screen.Cell(25, 1).character, ' ');
  // The row scrolled in takes the background current at the time of the scroll, here 4.
  EXPECT_EQ(screen.Cell(25, 1).background, 4);
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenTest, LineEndOnTheBottomRowScrollsThePixels) {
  Screen screen;
  screen.SetColours(15, 0);
  screen.FillBox(0, 8, 7, 15, 5);  // text row 2
  screen.MoveTextCursor(25, 1);
  screen.PrintText("W", LineEnd::kYes);
  // One scroll moves the picture up by a text row of 8 pixels, so the block from y 8 to 15 lands
  // on y 0 to 7. The strip it left takes the blank row from below it.
  EXPECT_TRUE(AllPixels(screen, 0, 0, 7, 7, 5));
  EXPECT_TRUE(AllPixels(screen, 0, 8, 7, 15, 0));
  EXPECT_TRUE(AllPixels(screen, 0, 192, 639, 199, 0));
  EXPECT_EQ(screen.ReadPixel(1, 184), 15);  // the W moved up to row 24
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(ScreenTest, ModesClearAndPlaceTheCursorHome) {
  Screen screen;
  screen.FillBox(0, 0, 639, 199, 3);
  screen.MoveTextCursor(9, 9);
  screen.SetTextMode();
  EXPECT_EQ(screen.Mode(), ScreenMode::kText);
  EXPECT_EQ(screen.ReadPixel(5, 5), 0);
  EXPECT_EQ(screen.Cell(9, 9).character, ' ');
  EXPECT_EQ(screen.Cell(9, 9).foreground, 7);
  EXPECT_EQ(screen.CursorRow(), 1);
  screen.SetColours(7, 2);
  screen.ClearScreen();
  // In text mode a clear fills the cells with the current background, whereas the graphics clear
  // further down sets the pixels to 0.
  EXPECT_EQ(screen.Cell(25, 80).background, 2);
  screen.SetGraphicsMode();
  screen.FillBox(0, 0, 639, 199, 3);
  screen.MoveTextCursor(4, 4);
  screen.ClearScreen();
  EXPECT_TRUE(AllPixels(screen, 0, 0, 639, 199, 0));
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenTest, LinesIncludeBothEndsInAnyDirectionAndClip) {
  Screen screen;
  // Runs right to left and upwards. It spans 8 columns across and 4 rows up, so x is the long axis
  // and the count below comes to 8 + 1 = 9 pixels with both ends included.
  screen.DrawLine(10, 5, 2, 1, 4);
  EXPECT_EQ(screen.ReadPixel(10, 5), 4);
  EXPECT_EQ(screen.ReadPixel(2, 1), 4);
  int lit = 0;
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 10; ++y) lit += screen.ReadPixel(x, y) == 4;
  }
  EXPECT_EQ(lit, 9);  // one pixel per column of a shallow line

  // Both ends are off the screen, yet the part between them must be drawn in full: clipping cuts
  // the line and does not reject it.
  screen.DrawLine(-5, 100, 700, 100, 7);
  EXPECT_TRUE(AllPixels(screen, 0, 100, 639, 100, 7));
  screen.DrawLine(300, 150, 300, 140, 2);
  EXPECT_TRUE(AllPixels(screen, 300, 140, 300, 150, 2));
}

TEST(ScreenTest, BoxesTakeCornersInAnyOrderAndClip) {
  Screen screen;
  screen.DrawBox(20, 30, 10, 20, 15);
  EXPECT_TRUE(AllPixels(screen, 10, 20, 20, 20, 15));
  EXPECT_TRUE(AllPixels(screen, 10, 30, 20, 30, 15));
  EXPECT_TRUE(AllPixels(screen, 10, 20, 10, 30, 15));
  EXPECT_TRUE(AllPixels(screen, 20, 20, 20, 30, 15));
  // DrawBox is an outline only, so the inside keeps its 0.
  EXPECT_TRUE(AllPixels(screen, 11, 21, 19, 29, 0));

  // Sorted, the corners are (630, 190) and (650, 210); clipping leaves x 630 to 639 and y 190 to
  // 199.
  screen.FillBox(650, 210, 630, 190, 12);
  EXPECT_TRUE(AllPixels(screen, 630, 190, 639, 199, 12));
  EXPECT_EQ(screen.ReadPixel(629, 190), 0);
}

TEST(ScreenTest, FloodFillPaintsOnlyInsideTheOutline) {
  Screen screen;
  screen.FillBox(50, 50, 52, 52, 6);  // another colour inside is painted over
  screen.DrawBox(40, 40, 60, 60, 15);
  screen.FloodFill(45, 45, 4, 15);
  // Only the border colour 15 stops the fill, so the block of 6 in the middle is painted like the
  // 0 around it.
  EXPECT_TRUE(AllPixels(screen, 41, 41, 59, 59, 4));
  EXPECT_TRUE(AllPixels(screen, 40, 40, 60, 40, 15));
  EXPECT_EQ(screen.ReadPixel(39, 45), 0);
  EXPECT_EQ(screen.ReadPixel(61, 45), 0);
}

TEST(ScreenTest, FloodFillStartsThatChangeNothing) {
  Screen screen;
  screen.DrawBox(40, 40, 60, 60, 15);
  const auto before = Copy(screen);
  screen.FloodFill(40, 50, 4, 15);  // on the border
  screen.FloodFill(-1, 50, 4, 15);  // off the screen
  screen.FloodFill(10, 10, 0, 15);  // already the paint colour
  EXPECT_EQ(Copy(screen), before);
}

TEST(ScreenTest, FloodFillCoversTheWholeScreenWithoutADeepStack) {
  Screen screen;
  screen.DrawLine(0, 0, 639, 199, 15);  // a diagonal the fill cannot cross in four directions
  // The fill starts in the top right corner and must stay above the diagonal. The line's steps
  // touch only at their corners, so a fill that also spread diagonally would leak through to (0,
  // 199).
  screen.FloodFill(639, 0, 9, 15);
  EXPECT_EQ(screen.ReadPixel(639, 0), 9);
  EXPECT_EQ(screen.ReadPixel(600, 1), 9);
  EXPECT_EQ(screen.ReadPixel(0, 199), 0);
  screen.FloodFill(0, 199, 15, 15);  // paint equal to the border still ends
  EXPECT_TRUE(AllPixels(screen, 0, 199, 300, 199, 15));
}

TEST(ScreenTest, CaptureAndPutReplaceEveryPixelIncludingZeros) {
  Screen screen;
  screen.FillBox(0, 0, 24, 11, 0);
  screen.FillBox(5, 3, 10, 6, 4);
  const Image image = screen.CaptureImage(0, 0, 24, 11);
  // Both corners are part of the capture: 0 to 24 makes 25 columns and 0 to 11 makes 12 rows.
  EXPECT_EQ(image.width, 25);
  EXPECT_EQ(image.height, 12);
  screen.FillBox(100, 100, 140, 120, 9);
  screen.PutImage(100, 100, image);
  // The image's zeros replace the 9 beneath them, so no colour is treated as transparent. The
  // block of 4 moves with the image, from (5, 3) to (105, 103), and x = 125 and y = 112 are the
  // first positions past it.
  EXPECT_TRUE(AllPixels(screen, 100, 100, 124, 102, 0));
  EXPECT_TRUE(AllPixels(screen, 105, 103, 110, 106, 4));
  EXPECT_EQ(screen.ReadPixel(125, 100), 9);
  EXPECT_EQ(screen.ReadPixel(100, 112), 9);
  EXPECT_EQ(screen.CaptureImage(24, 11, 0, 0).pixels, image.pixels);

  screen.PutImage(630, 195, image);  // clipped at the edges, no write past them
  // Screen pixel (639, 199) is image pixel (9, 4), which lies inside the block of 4.
  EXPECT_EQ(screen.ReadPixel(639, 199), 4);
  EXPECT_EQ(screen.ReadPixel(630, 195), 0);
}

TEST(ScreenTest, PagePlanesHoldOneBitOfEachAttribute) {
  Screen screen;
  screen.FillBox(9, 3, 9, 3, 13);  // 13 = planes 0, 2 and 3
  PageBuffer page;
  screen.SavePage(page);
  // A row takes 80 bytes in each plane at eight pixels a byte, so this is byte 241. Pixel 9 is the
  // second of its byte, and with the leftmost pixel in the top bit it becomes 0x40.
  const int byte = 3 * 80 + 1;  // row 3, pixels 8..15
  for (int plane = 0; plane < 4; ++plane) {
    const uint8_t expected = (13 >> plane) & 1 ? 0x40 : 0x00;
    EXPECT_EQ(page[plane * kPlaneBytes + byte], expected) << "plane " << plane;
  }
  int non_zero = 0;
  for (uint8_t value : page) non_zero += value != 0;
  // One byte in each of planes 0, 2 and 3 and nothing elsewhere, which also rules out stray bits
  // that the loop above does not look at.
  EXPECT_EQ(non_zero, 3);
}

TEST(ScreenTest, PageRoundTripRestoresEveryPixel) {
  Screen screen;
  // Sixteen bars of differing heights, one for each attribute from 0 to 15, so every combination
  // of the four plane bits makes the trip. The last ends at x = 637, inside the screen.
  for (int i = 0; i < 16; ++i) screen.FillBox(i * 40, i * 3, i * 40 + 37, 199 - i * 5, i);
  screen.DrawLine(0, 199, 639, 0, 11);
  const auto before = Copy(screen);
  PageBuffer page;
  screen.SavePage(page);
  // The mode changes wipe the pixels, so what comes back can only have come from the page.
  screen.SetTextMode();
  screen.SetGraphicsMode();
  screen.RestorePage(page);
  EXPECT_EQ(Copy(screen), before);
}

TEST(ScreenTest, EveryChangeBumpsTheVersion) {
  Screen screen;
  uint64_t version = screen.Version();
  // Each call also moves the remembered version forward, so a check covers just the change made
  // since the previous check. It asks for a larger number, not for exactly one more.
  auto bumped = [&] {
    const bool result = screen.Version() > version;
    version = screen.Version();
    return result;
  };
  screen.PrintText("x", LineEnd::kNo);
  EXPECT_TRUE(bumped());
  screen.SetColours(1, 2);
  EXPECT_TRUE(bumped());
  // The pixels go back where they were taken from, so the picture stays the same; the version must
  // grow even so.
  screen.PutImage(0, 0, screen.CaptureImage(0, 0, 3, 3));
  EXPECT_TRUE(bumped());
  PageBuffer page{};
  screen.RestorePage(page);
  EXPECT_TRUE(bumped());
}

TEST(FontTest, PrintableGlyphsAreDistinctAndOthersBlank) {
  std::set<Glyph> seen;
  for (int c = 33; c <= 126; ++c) {
    const Glyph& glyph = GlyphFor(static_cast<uint8_t>(c));
    EXPECT_NE(glyph, Glyph{}) << static_cast<char>(c);
    seen.insert(glyph);
  }
  // 33 to 126 is 94 characters; two with the same glyph would collapse in the set and lower the
  // count.
  EXPECT_EQ(seen.size(), 94u);
  for (int c : {0, 7, 31, 127, 200, 255}) EXPECT_EQ(GlyphFor(static_cast<uint8_t>(c)), Glyph{});
  EXPECT_EQ(GlyphFor(' '), Glyph{});
}

TEST(FontTest, GameGlyphsSitWhereTheyShould) {
  // '_' is the blinking prompt cursor: it lies on the cell's bottom row only.
  const Glyph& underscore = GlyphFor('_');
  for (int row = 0; row < 7; ++row) EXPECT_EQ(underscore[row], 0) << row;
  EXPECT_EQ(underscore[7], 0xFF);
  // '.' and ':' stand in the lower part of the cell, '<' points left and '>' right.
  EXPECT_EQ(GlyphFor('.')[0], 0);
  EXPECT_NE(GlyphFor('.')[6], 0);
  EXPECT_NE(GlyphFor(':')[1], 0);
  // A glyph row is a number with its leftmost pixel in the highest bit, so a larger value means
  // ink further left: the tip of '<' is in row 3, and '>' is the reverse.
  EXPECT_GT(GlyphFor('<')[3], GlyphFor('<')[0]);
  EXPECT_LT(GlyphFor('>')[3], GlyphFor('>')[0]);
  // '\' runs from the top-left to the bottom-right.
  EXPECT_GT(GlyphFor('\\')[0], GlyphFor('\\')[5]);
}

// The text a reader of the screen gets: what was printed, until something is drawn over it.
TEST(ScreenTest, TextAtHoldsPrintedCharactersUntilDrawnOver) {
  const auto row_text = [](const Screen& screen, int row, int from, int to) {
    std::string text;
    for (int column = from; column <= to; ++column) text += screen.TextAt(row, column);
    return text;
  };
  Screen screen;
  screen.SetColours(14, 0);
  screen.MoveTextCursor(13, 31);
  screen.PrintText("ANOTHER GAME (Y/N) ?", LineEnd::kYes);
  EXPECT_EQ(row_text(screen, 13, 31, 50), "ANOTHER GAME (Y/N) ?");
  // A box over its start clears those cells; spaces printed over the rest clear them too.
  screen.FillBox(240, 96, 255, 103, 3);
  // Columns 45 to 47 hold "Y/N"; the brackets in columns 44 and 48 must survive.
  screen.MoveTextCursor(13, 45);
  screen.PrintText("   ", LineEnd::kNo);
  EXPECT_EQ(row_text(screen, 13, 31, 50), "  OTHER GAME (   ) ?");
  // A pixel drawn into a character's cell takes it off; the others stay.
  EXPECT_EQ(screen.TextAt(13, 48), ')');
  // x = 380 falls in column 48 (376 to 383) and y = 100 in row 13 (96 to 103), so this one pixel
  // hits the closing bracket.
  screen.FillBox(380, 100, 380, 100, 3);
  EXPECT_EQ(screen.TextAt(13, 48), ' ');
  EXPECT_EQ(screen.TextAt(13, 50), '?');
  // A page saved and restored brings its characters back; a new graphics screen has none.
  PageBuffer page;
  screen.SavePage(page);
  screen.SetTextMode();
  screen.MoveTextCursor(1, 1);
  screen.PrintText("C:\\", LineEnd::kNo);
  EXPECT_EQ(row_text(screen, 1, 1, 3), "C:\\");
  screen.SetGraphicsMode();
  EXPECT_EQ(row_text(screen, 13, 31, 50), std::string(20, ' '));
  screen.RestorePage(page);
  EXPECT_EQ(row_text(screen, 13, 33, 40), "OTHER GA");
  // Printed in the background's colour, a character shows nothing; off the screen there is none.
  screen.SetColours(0, 0);
  screen.MoveTextCursor(20, 1);
  screen.PrintText("HIDDEN", LineEnd::kNo);
  EXPECT_EQ(row_text(screen, 20, 1, 6), "      ");
  // Rows 0 and 26 are the first ones outside 1 to 25; asking there gives a space.
  EXPECT_EQ(screen.TextAt(0, 1), ' ');
  EXPECT_EQ(screen.TextAt(26, 1), ' ');
}

// The bottom row's line end scrolls the printed characters up with the pixels.
TEST(ScreenTest, TextAtScrollsWithTheScreen) {
  Screen screen;
  screen.SetColours(15, 0);
  screen.MoveTextCursor(25, 1);
  screen.PrintText("LAST", LineEnd::kYes);
  EXPECT_EQ(screen.TextAt(24, 1), 'L');
  EXPECT_EQ(screen.TextAt(25, 1), ' ');
}

}  // namespace
}  // namespace kelvara
