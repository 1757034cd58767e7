/*
 * Draws the machine's screen into a buffer of pixels and works out when blinking text changes.
 * RenderPicture sizes the buffer, fills it from the graphics page or the text cells according to
 * the screen's mode, and lays the mouse pointer over it last. The blink phase comes in through the
 * options; BlinkOn and NextBlinkSeconds derive it from elapsed seconds alone, so no state is kept
 * here.
 */
#include "host/picture.h"

#include <array>
#include <cmath>
#include <string_view>

#include "device/font.h"
#include "device/machine.h"

namespace kelvara {
namespace {

constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr int kCellPixels = 8;
constexpr int kFirstBlinking = 16;

// The driver's arrow: 'X' its black outline, 'W' its white body, the hot spot at the top-left.
constexpr std::array<std::string_view, 13> kPointer = {
    "X.......",  //
    "XX......",  //
    "XWX.....",  //
    "XWWX....",  //
    "XWWWX...",  //
    "XWWWWX..",  //
    "XWWWWWX.",  //
    "XWWWWWWX",  //
    "XWWWXXXX",  //
    "XWXWWX..",  //
    "XX.XWWX.",  //
    "X...XWWX",  //
    "....XXX.",  //
};

// One byte of the page is one pixel, in the order of the picture, so the page must hold at least
// picture.size() bytes.
void DrawGraphics(const Screen& screen, std::vector<uint32_t>& picture) {
  const uint32_t background = PaletteRgb(screen.Palette0());
  const uint8_t* pixels = screen.Pixels();
  for (std::size_t i = 0; i < picture.size(); ++i) {
    picture[i] = pixels[i] == 0 ? background : PaletteRgb(pixels[i]);
  }
}

void DrawTextCell(const TextCell& cell, int row, int column, bool blink_on,
                  std::vector<uint32_t>& picture) {
  // A foreground from 16 up blinks: 20 is colour 4 blinking, and in the off phase it is painted in
  // the background colour.
  const bool blinking = cell.foreground >= kFirstBlinking;
  const uint32_t background = PaletteRgb(cell.background);
  const uint32_t foreground =
      blinking && !blink_on ? background : PaletteRgb(cell.foreground % kFirstBlinking);
  const Glyph& glyph = GlyphFor(cell.character);
  for (int y = 0; y < kCellPixels; ++y) {
    // Rows and columns count from 1: in a picture 640 wide, row 2, column 3 starts at 8 * 640 + 16
    // = 5136.
    uint32_t* line =
        &picture[((row - 1) * kCellPixels + y) * kScreenWidth + (column - 1) * kCellPixels];
    for (int x = 0; x < kCellPixels; ++x) {
      line[x] = (glyph[y] & (0x80 >> x)) != 0 ? foreground : background;
    }
  }
}

void DrawText(const Screen& screen, bool blink_on, std::vector<uint32_t>& picture) {
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      DrawTextCell(screen.Cell(row, column), row, column, blink_on, picture);
    }
  }
}

void DrawPointer(Point at, std::vector<uint32_t>& picture) {
  for (int dy = 0; dy < static_cast<int>(kPointer.size()); ++dy) {
    for (int dx = 0; dx < static_cast<int>(kPointer[dy].size()); ++dx) {
      const int x = at.x + dx;
      const int y = at.y + dy;
      const char shade = kPointer[dy][dx];
      // The arrow may hang over an edge; without the check a pixel past the right edge would land
      // on the next line.
      if (shade == '.' || x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) continue;
      picture[y * kScreenWidth + x] = shade == 'W' ? kPalette[15] : kPalette[0];
    }
  }
}

}  // namespace

// The mask keeps any number inside the table: 17 gives entry 1.
uint32_t PaletteRgb(int colour) { return kPalette[colour & 15]; }

bool HasBlinkingText(const Machine& machine) {
  const Screen& screen = machine.screen;
  if (screen.Mode() != ScreenMode::kText) return false;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      if (screen.Cell(row, column).foreground >= kFirstBlinking) return true;
    }
  }
  return false;
}

// Even phases show the text. At 3.75 phases a second, 0.3 seconds is 1.125, so phase 1, and the
// text is hidden.
bool BlinkOn(double seconds) {
  return static_cast<long long>(seconds * kBlinkPhasesPerSecond) % 2 == 0;
}

// Rounds down and adds one, so that a moment just at a change gives the following one: 0.3 seconds
// gives 2 / 3.75, about 0.533.
double NextBlinkSeconds(double seconds) {
  return (std::floor(seconds * kBlinkPhasesPerSecond) + 1) / kBlinkPhasesPerSecond;
}

std::vector<uint32_t> RenderPicture(const Machine& machine, const PictureOptions& options) {
  std::vector<uint32_t> picture;
  RenderPicture(machine, options, picture);
  return picture;
}

void RenderPicture(const Machine& machine, const PictureOptions& options,
                   std::vector<uint32_t>& picture) {
  picture.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  const Screen& screen = machine.screen;
  if (screen.Mode() == ScreenMode::kGraphics) {
    DrawGraphics(screen, picture);
  } else {
    DrawText(screen, options.blink_on, picture);
  }
  if (options.pointer && machine.mouse.Visible()) {
    DrawPointer(machine.mouse.MouseGetPosition(), picture);
  }
}

}  // namespace kelvara
