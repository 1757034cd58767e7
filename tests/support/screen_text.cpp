/*
 * Recognises text on the graphics screen by packing a cell's pixels into one number and looking it
 * up among the font's own glyphs, packed the same way. The lookup table is built once, on the
 * first read. Longer texts are read or compared cell by cell through that lookup.
 */
#include "support/screen_text.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "device/font.h"

namespace kelvara::test {

namespace {

uint64_t Pack(const Glyph& glyph) {
  uint64_t bits = 0;
  for (uint8_t row : glyph) bits = (bits << 8) | row;
  return bits;
}

}  // namespace

char ReadTextCell(const Screen& screen, int row, int column) {
  static const std::unordered_map<uint64_t, char> kShapes = [] {
    std::unordered_map<uint64_t, char> shapes;
    // Counting down lets the lowest code win where characters share a shape, since later writes
    // replace earlier ones.
    for (int character = 126; character >= 32; --character) {
      shapes[Pack(GlyphFor(static_cast<uint8_t>(character)))] = static_cast<char>(character);
    }
    return shapes;
  }();
  Glyph glyph{};
  const int left = (column - 1) * 8;
  const int top = (row - 1) * 8;
  // Raw pointer reads need the whole cell on screen; any other cell goes through ReadPixel.
  if (left >= 0 && top >= 0 && left + 8 <= kScreenWidth && top + 8 <= kScreenHeight) {
    // The soak tests read text at every input wait: straight from the screen's rows.
    const uint8_t* line = screen.Pixels() + top * kScreenWidth + left;
    for (int y = 0; y < 8; ++y, line += kScreenWidth) {
      // The leftmost pixel is the top bit: x = 2 sets 0x20.
      for (int x = 0; x < 8; ++x) glyph[y] |= static_cast<uint8_t>((line[x] != 0 ? 0x80 : 0) >> x);
    }
  } else {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (screen.ReadPixel(left + x, top + y) != 0) glyph[y] |= static_cast<uint8_t>(0x80 >> x);
      }
    }
  }
  const auto shape = kShapes.find(Pack(glyph));
  return shape == kShapes.end() ? '?' : shape->second;
}

bool ShowsText(const Screen& screen, int row, int column, std::string_view text) {
  // An empty text matches anywhere.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (ReadTextCell(screen, row, column + static_cast<int>(at)) != text[at]) return false;
  }
  return true;
}

std::string ReadText(const Screen& screen, int row, int column, int length) {
  std::string text;
  // A length of zero or less gives an empty string.
  for (int at = 0; at < length; ++at) text.push_back(ReadTextCell(screen, row, column + at));
  return text;
}

}  // namespace kelvara::test
