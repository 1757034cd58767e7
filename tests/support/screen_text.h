// Text on the graphics screen read back as a player reads it: by the shapes of its letters.
#pragma once

#include <string>
#include <string_view>

#include "device/screen.h"

namespace kelvara::test {

// The character whose glyph the 8 x 8 text cell (row, column), 1-based, shows in any colour
// other than 0; '?' for a shape that is no character.
[[nodiscard]] char ReadTextCell(const Screen& screen, int row, int column);
// length cells of the text row from column on.
[[nodiscard]] std::string ReadText(const Screen& screen, int row, int column, int length);
// Whether the text row shows text from column on; it stops reading at the first cell that
// differs.
[[nodiscard]] bool ShowsText(const Screen& screen, int row, int column, std::string_view text);

}  // namespace kelvara::test
