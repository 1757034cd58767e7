// What a player sees of the machine: the graphics page through the 16-colour palette (with
// palette entry 0 as the game set it), or the text mode drawn with the font, and the mouse
// pointer over it when the driver shows it. Both hosts present exactly this picture.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvara {

class Machine;

// 0xRRGGBB of the standard 16 colours.
[[nodiscard]] uint32_t PaletteRgb(int colour);

struct PictureOptions {
  bool pointer = true;   // draw the mouse pointer when the driver shows it
  bool blink_on = true;  // phase of blinking text in the text mode
};

// The display adapter's blink: 16 frames on, 16 off, at 60 frames a second.
inline constexpr double kBlinkPhasesPerSecond = 60.0 / 16;

// True in the text mode when any cell blinks, so that the picture changes with the blink.
[[nodiscard]] bool HasBlinkingText(const Machine& machine);
// The blink's phase after so many seconds: true while blinking text shows.
[[nodiscard]] bool BlinkOn(double seconds);
// Seconds from the start to the blink's next change after the given moment.
[[nodiscard]] double NextBlinkSeconds(double seconds);

// 640 x 200 pixels, row by row, 0xRRGGBB each.
[[nodiscard]] std::vector<uint32_t> RenderPicture(const Machine& machine,
                                                  const PictureOptions& options = {});
// The same into a picture kept from one present to the next, so that a window waiting on a
// blinking cursor allocates nothing.
void RenderPicture(const Machine& machine, const PictureOptions& options,
                   std::vector<uint32_t>& picture);

}  // namespace kelvara
