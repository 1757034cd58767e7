/*
 * Gathers version and blink changes into one dirty flag that outlives the call, so a change held
 * back by the frame limit is presented by a later call.
 */
#include "host/present_schedule.h"

#include <algorithm>

#include "host/picture.h"

namespace kelvara {

PresentDecision PresentSchedule::Decide(const PresentInputs& inputs) {
  if (inputs.screen_version != screen_version_ || inputs.pointer_version != pointer_version_) {
    screen_version_ = inputs.screen_version;
    pointer_version_ = inputs.pointer_version;
    dirty_ = true;
  }
  // Without blinking text the phase stays on, so passing time alone forces no redraw.
  const bool blink_on = !inputs.blinking || BlinkOn(inputs.now);
  if (blink_on != blink_on_) {
    blink_on_ = blink_on;
    dirty_ = true;
  }
  PresentDecision decision;
  decision.blink_on = blink_on_;
  if (inputs.blinking) decision.next = NextBlinkSeconds(inputs.now);
  if (!dirty_) return decision;
  if (last_present_ && inputs.now < *last_present_ + kPresentIntervalSeconds) {
    // After a present at 1.000, a change at 1.010 waits until 1.016, or until an earlier blink
    // change.
    const double frame_end = *last_present_ + kPresentIntervalSeconds;
    decision.next = std::min(frame_end, decision.next.value_or(frame_end));
    decision.waiting = true;
    return decision;
  }
  decision.present = true;
  last_present_ = inputs.now;
  dirty_ = false;
  return decision;
}

}  // namespace kelvara
