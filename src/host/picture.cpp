#include "host/picture.h"

#include "device/machine.h"

namespace kelvara {

uint32_t PaletteRgb(int) { return 0; }

std::vector<uint32_t> RenderPicture(const Machine&, const PictureOptions&) {
  return std::vector<uint32_t>(640 * 200);
}

}  // namespace kelvara
