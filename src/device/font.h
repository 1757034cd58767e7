// The game's own 8 x 8 character set for code points 32..126, drawn in the manner of the
// PC's: one byte per glyph row, the leftmost pixel in the most significant bit.
#pragma once

#include <array>
#include <cstdint>

namespace kelvara {

using Glyph = std::array<uint8_t, 8>;

// The glyph of a character; anything outside 32..126 draws as a blank cell.
[[nodiscard]] const Glyph& GlyphFor(uint8_t character);

}  // namespace kelvara
