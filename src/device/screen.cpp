/*
 * Drawing in graphics mode ends in one array of attribute bytes, which ReadPixel, TextAt,
 * CaptureImage and SavePage read back. PrintText first takes a pending wrap through NewLine, then
 * hands each character to PutCharacter, which writes a text cell or, in graphics mode, glyph
 * pixels and a record that TextAt later checks against those pixels. Coordinates off the screen
 * are cut, clamped or skipped rather than refused. Changes to the picture go through Touch, so a
 * viewer can compare Version to learn that it should look again.
 */
#include "device/screen.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "device/font.h"
#include "device/host.h"

namespace kelvara {
namespace {

constexpr int kCellPixels = 8;

// The cast turns a negative coordinate into a huge unsigned one, so a single comparison per axis
// rejects both sides.
bool OnScreen(int x, int y) {
  return static_cast<unsigned>(x) < kScreenWidth && static_cast<unsigned>(y) < kScreenHeight;
}

// Keeps the low four bits: 16 becomes 0 and -1 becomes 15.
uint8_t Attribute(int colour) { return static_cast<uint8_t>(colour & 15); }

// A rectangle with its corners sorted and cut to the screen; empty when it lies wholly off it.
struct Span {
  int x1, y1, x2, y2;
  [[nodiscard]] bool Empty() const { return x1 > x2 || y1 > y2; }
};

// Sorting comes before cutting, or reversed corners would look empty. Both corners are included:
// (650, 10)-(630, 5) gives columns 630..639 and rows 5..10, while columns 650..700 give x1 = 650 >
// x2 = 639, which is empty.
Span ClippedRectangle(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return {std::max(x1, 0), std::max(y1, 0), std::min(x2, kScreenWidth - 1),
          std::min(y2, kScreenHeight - 1)};
}

}  // namespace

Screen::Screen(Host* events) : events_(events) {}

void Screen::SetGraphicsMode() {
  mode_ = ScreenMode::kGraphics;
  pixels_.fill(0);
  printed_.fill(TextCell{});
  palette0_ = 0;
  // Text mode allows foregrounds up to 31, but PutCharacter stores the foreground in pixels uncut,
  // so it must fit 0..15 here.
  foreground_ &= 15;
  background_ = 0;
  cursor_row_ = 1;
  cursor_column_ = 1;
  Touch();
  if (events_ != nullptr) events_->OnMode(true);
}

// The records in printed_ may stay: TextAt reads cells_ in this mode, and SetGraphicsMode clears
// them on the way back.
void Screen::SetTextMode() {
  mode_ = ScreenMode::kText;
  pixels_.fill(0);
  palette0_ = 0;
  foreground_ = 7;
  background_ = 0;
  cells_.fill(TextCell{});
  cursor_row_ = 1;
  cursor_column_ = 1;
  Touch();
  if (events_ != nullptr) events_->OnMode(false);
}

void Screen::SetColours(int foreground, int background) {
  if (mode_ == ScreenMode::kGraphics) {
    foreground_ = foreground & 15;
    background_ = background & 15;
    // In graphics mode the background is not painted behind text; it recolours all pixels of
    // attribute 0 at once.
    palette0_ = background_;
  } else {
    foreground_ = foreground & 31;
    background_ = background & 7;
  }
  Touch();
  if (events_ != nullptr) events_->OnColours(foreground, background);
}

// The clamp also cancels a wrap still pending at column 81.
void Screen::MoveTextCursor(int row, int column) {
  cursor_row_ = std::clamp(row, 1, kTextRows);
  cursor_column_ = std::clamp(column, 1, kTextColumns);
  Touch();
}

void Screen::PrintText(std::string_view text, LineEnd line_end) {
  // A cursor left just past column 80 wraps only when another character comes, so that the
  // last cell of the bottom row can be written without scrolling the screen.
  if (cursor_column_ > kTextColumns && !text.empty()) NewLine();
  // Reported after the pending wrap, so the event carries the place where the text really starts.
  if (events_ != nullptr) events_->OnPrint(cursor_row_, cursor_column_, text);
  for (char character : text) {
    if (cursor_column_ > kTextColumns) NewLine();
    PutCharacter(static_cast<uint8_t>(character));
    ++cursor_column_;
  }
  // After a character in column 80 this is the only wrap taken: 80 characters printed from column
  // 1 with a line end move down one row, not two.
  if (line_end == LineEnd::kYes) NewLine();
  Touch();
}

void Screen::ClearScreen() {
  if (mode_ == ScreenMode::kGraphics) {
    // The records in printed_ stay, but one whose glyph has a set pixel no longer matches the
    // cleared page in TextAt.
    pixels_.fill(0);
  } else {
    cells_.fill(
        TextCell{' ', static_cast<uint8_t>(foreground_), static_cast<uint8_t>(background_)});
  }
  cursor_row_ = 1;
  cursor_column_ = 1;
  Touch();
}

// Bresenham's line for all directions, both ends included. With dy kept negative, error starts at
// dx + dy: from (0, 0) to (3, 1) it starts at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
// The differences are long long because those of two distant ints can overflow an int.
void Screen::DrawLine(int x1, int y1, int x2, int y2, int colour) {
  const uint8_t attribute = Attribute(colour);
  const long long dx = std::llabs(static_cast<long long>(x2) - x1);
  const long long dy = -std::llabs(static_cast<long long>(y2) - y1);
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? 1 : -1;
  long long error = dx + dy;
  int x = x1;
  int y = y1;
  while (true) {
    // Points off the screen are stepped over, so the visible part has the same pixels as the whole
    // line would.
    if (OnScreen(x, y)) pixels_[y * kScreenWidth + x] = attribute;
    if (x == x2 && y == y2) break;
    // Taken once for both tests, since the x step changes error before the y test runs.
    const long long doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y += step_y;
    }
  }
  Touch();
}

// Each edge is a one-pixel-wide fill that is cut on its own, so an edge off the screen is left out
// instead of being drawn along the screen's border.
void Screen::DrawBox(int x1, int y1, int x2, int y2, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  FillBox(x1, y1, x2, y1, colour);
  FillBox(x1, y2, x2, y2, colour);
  FillBox(x1, y1, x1, y2, colour);
  FillBox(x2, y1, x2, y2, colour);
}

void Screen::FillBox(int x1, int y1, int x2, int y2, int colour) {
  const Span span = ClippedRectangle(x1, y1, x2, y2);
  if (!span.Empty()) {
    for (int y = span.y1; y <= span.y2; ++y) {
      uint8_t* row = &pixels_[y * kScreenWidth];
      std::fill(row + span.x1, row + span.x2 + 1, Attribute(colour));
    }
  }
  Touch();
}

// Spreads to the four direct neighbours until it meets the border colour or the screen's edge. A
// start off the screen or on the border colour changes nothing, not even the version.
void Screen::FloodFill(int x, int y, int paint, int border) {
  const uint8_t paint_attribute = Attribute(paint);
  const uint8_t border_attribute = Attribute(border);
  if (!OnScreen(x, y) || pixels_[y * kScreenWidth + x] == border_attribute) return;
  // The fill marks what it has reached, so a paint colour equal to the region's own colour
  // (or to the border) cannot make it revisit pixels; the stack keeps the depth off the call
  // stack however large the region is.
  std::vector<bool> reached(pixels_.size(), false);
  std::vector<int> pending{y * kScreenWidth + x};
  reached[pending.back()] = true;
  auto visit = [&](int nx, int ny) {
    // Must come before the index is computed: x = 640 would otherwise name the first pixel of the
    // next row.
    if (!OnScreen(nx, ny)) return;
    const int index = ny * kScreenWidth + nx;
    if (reached[index] || pixels_[index] == border_attribute) return;
    // Marked when pushed, not when popped, so a pixel enters the stack at most once.
    reached[index] = true;
    pending.push_back(index);
  };
  while (!pending.empty()) {
    const int index = pending.back();
    pending.pop_back();
    pixels_[index] = paint_attribute;
    const int px = index % kScreenWidth;
    const int py = index / kScreenWidth;
    visit(px - 1, py);
    visit(px + 1, py);
    visit(px, py - 1);
    visit(px, py + 1);
  }
  Touch();
}

// The image starts at the first pixel on the screen and does not record its place, so it must be
// put back at the cut corner. An area wholly off the screen gives a 0 x 0 image, which PutImage
// draws as nothing.
Image Screen::CaptureImage(int x1, int y1, int x2, int y2) const {
  const Span span = ClippedRectangle(x1, y1, x2, y2);
  Image image;
  if (span.Empty()) return image;
  image.width = static_cast<int16_t>(span.x2 - span.x1 + 1);
  image.height = static_cast<int16_t>(span.y2 - span.y1 + 1);
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = span.y1; y <= span.y2; ++y) {
    const uint8_t* row = &pixels_[y * kScreenWidth];
    image.pixels.insert(image.pixels.end(), row + span.x1, row + span.x2 + 1);
  }
  return image;
}

void Screen::PutImage(int x, int y, const Image& image) {
  const int width = std::max<int>(image.width, 0);
  const int height = std::max<int>(image.height, 0);
  // An image whose buffer is shorter than its size says is drawn only as far as it goes.
  const std::size_t available = image.pixels.size();
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const std::size_t source = static_cast<std::size_t>(row) * width + column;
      if (source >= available) break;
      // Cutting per pixel leaves the source index tied to the image's full width: at x = -2 the
      // first two columns of each row are skipped.
      if (OnScreen(x + column, y + row)) {
        pixels_[(y + row) * kScreenWidth + x + column] = Attribute(image.pixels[source]);
      }
    }
  }
  Touch();
}

void Screen::SavePage(PageBuffer& page) {
  saved_printed_ = printed_;
  // The loop only sets bits, so old ones must go first.
  page.fill(0);
  for (int index = 0; index < kScreenWidth * kScreenHeight; ++index) {
    const int byte = index / 8;  // rows are 640 pixels, so a plane's byte index follows directly
    // The leftmost pixel is the high bit. Pixel (9, 1) has index 649, so byte 81 and mask 0x40;
    // attribute 5 sets that bit in planes 0 and 2, at page[81] and page[32081].
    const auto bit = static_cast<uint8_t>(0x80 >> (index % 8));
    for (int plane = 0; plane < 4; ++plane) {
      if ((pixels_[index] >> plane) & 1) page[plane * kPlaneBytes + byte] |= bit;
    }
  }
}

void Screen::RestorePage(const PageBuffer& page) {
  for (int index = 0; index < kScreenWidth * kScreenHeight; ++index) {
    const int byte = index / 8;
    // The inverse of the mask in SavePage: index 649 gives shift 6, and planes 0 and 2 add 1 and 4
    // back to attribute 5.
    const int shift = 7 - index % 8;
    uint8_t attribute = 0;
    for (int plane = 0; plane < 4; ++plane) {
      attribute |= static_cast<uint8_t>(((page[plane * kPlaneBytes + byte] >> shift) & 1) << plane);
    }
    pixels_[index] = attribute;
  }
  printed_ = saved_printed_;
  Touch();
}

const TextCell& Screen::Cell(int row, int column) const {
  row = std::clamp(row, 1, kTextRows);
  column = std::clamp(column, 1, kTextColumns);
  return cells_[(row - 1) * kTextColumns + (column - 1)];
}

char Screen::TextAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return ' ';
  if (mode_ == ScreenMode::kText) return static_cast<char>(Cell(row, column).character);
  const TextCell& cell = printed_[(row - 1) * kTextColumns + (column - 1)];
  // Text in attribute 0 leaves an all-zero cell, which looks the same as a blank.
  if (cell.character == ' ' || cell.foreground == 0) return ' ';
  const Glyph& glyph = GlyphFor(cell.character);
  const int left = (column - 1) * kCellPixels;
  const int top = (row - 1) * kCellPixels;
  for (int y = 0; y < kCellPixels; ++y) {
    const uint8_t* pixel = &pixels_[(top + y) * kScreenWidth + left];
    for (int x = 0; x < kCellPixels; ++x) {
      const bool set = (glyph[y] >> (7 - x)) & 1;
      // All 64 pixels must match, unset ones being 0, so one changed pixel hides the character.
      if (pixel[x] != (set ? cell.foreground : 0)) return ' ';
    }
  }
  return static_cast<char>(cell.character);
}

// The cursor column must be 1..80, which PrintText ensures by wrapping first; column 81 on the
// bottom row would index past the arrays.
void Screen::PutCharacter(uint8_t character) {
  const TextCell cell{character, static_cast<uint8_t>(foreground_),
                      static_cast<uint8_t>(background_)};
  if (mode_ == ScreenMode::kText) {
    cells_[(cursor_row_ - 1) * kTextColumns + (cursor_column_ - 1)] = cell;
    return;
  }
  printed_[(cursor_row_ - 1) * kTextColumns + (cursor_column_ - 1)] = cell;
  // The whole cell is written: glyph pixels in the foreground, the rest attribute 0, so text
  // erases whatever stood under it.
  const Glyph& glyph = GlyphFor(character);
  const int left = (cursor_column_ - 1) * kCellPixels;
  const int top = (cursor_row_ - 1) * kCellPixels;
  for (int row = 0; row < kCellPixels; ++row) {
    uint8_t* pixel = &pixels_[(top + row) * kScreenWidth + left];
    for (int column = 0; column < kCellPixels; ++column) {
      const bool set = (glyph[row] >> (7 - column)) & 1;
      pixel[column] = set ? static_cast<uint8_t>(foreground_) : 0;
    }
  }
}

// Moves down a row, or scrolls when already on the last one. It leaves Touch to PrintText.
void Screen::NewLine() {
  cursor_column_ = 1;
  if (cursor_row_ < kTextRows) {
    ++cursor_row_;
    return;
  }
  if (mode_ == ScreenMode::kGraphics) {
    constexpr int kShift = kCellPixels * kScreenWidth;
    // The ranges overlap, which a forward copy allows because the destination starts before the
    // source.
    std::copy(pixels_.begin() + kShift, pixels_.end(), pixels_.begin());
    std::fill(pixels_.end() - kShift, pixels_.end(), 0);
    // The records move up with their pixels, or TextAt would compare them with the wrong row.
    std::copy(printed_.begin() + kTextColumns, printed_.end(), printed_.begin());
    std::fill(printed_.end() - kTextColumns, printed_.end(), TextCell{});
  } else {
    std::copy(cells_.begin() + kTextColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kTextColumns, cells_.end(),
              TextCell{' ', static_cast<uint8_t>(foreground_), static_cast<uint8_t>(background_)});
  }
}

}  // namespace kelvara
