/*
 * Builds queued inputs and plays them into the attached machine's keyboard and mouse as virtual
 * ticks pass. Both waits hand over through Deliver, which stamps last_input_, the base for the
 * next input's after_ticks. A Machine must be attached before a key or click is delivered.
 */
#include "support/recording_host.h"

#include <algorithm>
#include <string>
#include <utility>

#include "device/machine.h"

namespace kelvara::test {

Input Press(Key key, uint32_t after_ticks) {
  Input input;
  input.key = key;
  input.after_ticks = after_ticks;
  return input;
}

Input Press(std::string_view name, uint32_t after_ticks) {
  return Press(KeyFor(name), after_ticks);
}

Input Click(int x, int y, int button, uint32_t after_ticks) {
  Input input;
  input.kind = Input::Kind::kClick;
  input.x = x;
  input.y = y;
  input.button = button;
  input.after_ticks = after_ticks;
  return input;
}

Input Call(std::function<void()> call) {
  Input input;
  input.kind = Input::Kind::kCall;
  input.call = std::move(call);
  return input;
}

int RecordingHost::TimeOfDaySeconds() {
  // 65536 / 1193182 is the seconds per tick: 1093 ticks give 60, so a noon start reads 43260. The
  // product is 64-bit because 32 bits would soon overflow.
  const uint64_t elapsed = uint64_t{ticks} * 65536 / 1193182;
  return static_cast<int>((time_of_day + elapsed + int64_t{seconds_step} * clock_reads++) % 86400);
}

void RecordingHost::WaitForTick() {
  ticks += tick_step;
  ++tick_waits;
  if (at_tick) at_tick();
  if (!inputs.empty() && inputs.front().after_ticks > 0 &&
      ticks >= last_input_ + inputs.front().after_ticks) {
    Deliver();
  }
}

void RecordingHost::WaitForInput() {
  ++input_waits;
  // Runs before the empty check, so the hook can still queue an input.
  if (at_input_wait) at_input_wait();
  if (inputs.empty()) throw ProgramEnd{kInputUsedUp};
  // Jumps to the due tick, never back: last input at 10 with after_ticks 3 gives at least 13.
  if (inputs.front().after_ticks > 0)
    ticks = std::max(ticks, last_input_ + inputs.front().after_ticks);
  Deliver();
}

void RecordingHost::Type(std::string_view characters) {
  for (char character : characters) inputs.push_back(Press(std::string_view(&character, 1)));
}

void RecordingHost::Record(std::string_view event) {
  trace.push_back(std::to_string(ticks) + " " + std::string(event));
}

void RecordingHost::Deliver() {
  // Taken off the queue first, so a call may itself change inputs.
  Input input = std::move(inputs.front());
  inputs.pop_front();
  last_input_ = ticks;
  switch (input.kind) {
    case Input::Kind::kKey:
      machine_->keyboard.Push(input.key);
      break;
    case Input::Kind::kClick:
      machine_->mouse.MoveTo(input.x, input.y);
      machine_->mouse.Press(input.button);
      break;
    case Input::Kind::kCall:
      input.call();
      break;
  }
}

}  // namespace kelvara::test
