/*
 * Answers with a reference to one static glyph, so callers own nothing.
 */
#include "device/font.h"

namespace kelvara {

const Glyph& GlyphFor(uint8_t) {
  static const Glyph blank{};
  return blank;
}

}  // namespace kelvara
