// When a real-time host presents the picture: as soon as the screen, the pointer or the blink
// has changed, but at most once a frame, so that a fast mouse does not make the host redraw at
// the mouse's own rate. The host keeps only its clock and its drawing: it asks at each wait,
// presents when told, and sleeps no later than the moment it is given.
#pragma once

#include <cstdint>
#include <optional>

namespace kelvara {

// The shortest time between two presents: one frame of a 60 Hz display, a little over.
inline constexpr double kPresentIntervalSeconds = 0.016;

// What the host sees at a moment. Times are seconds on the host's clock since the game
// started, from where the blink counts as well.
struct PresentInputs {
  double now = 0;
  uint64_t screen_version = 0;
  uint64_t pointer_version = 0;
  bool blinking = false;  // some text blinks (HasBlinkingText)
};

struct PresentDecision {
  bool present = false;  // draw the picture now
  bool blink_on = true;  // the blink's phase to draw it in
  // When to ask again at the latest: the end of the frame when a change waits for it, or the
  // blink's next change; none when nothing changes by itself.
  std::optional<double> next;
  // A change waits for the frame's end: what is shown is not yet the screen.
  bool waiting = false;
};

class PresentSchedule {
 public:
  // What is shown may have been lost (the window was exposed, resized or went to full
  // screen): the next present is due however little changed.
  void Invalidate() { dirty_ = true; }
  // Counts a present as made whenever it answers present.
  [[nodiscard]] PresentDecision Decide(const PresentInputs& inputs);

 private:
  bool dirty_ = true;
  std::optional<double> last_present_;
  uint64_t screen_version_ = 0;
  uint64_t pointer_version_ = 0;
  bool blink_on_ = true;
};

}  // namespace kelvara
