// The tests' host: virtual time, input from a queue, and every event written down in the
// headless trace's own format (the same code writes both).
//
//   test::RecordingHost host;              // a two-button mouse, 12:00:00, tick 0
//   Machine machine(host);
//   host.Type("yn");                       // keys by their script names, one per input wait
//   host.inputs.push_back(test::Press("right", /*after_ticks=*/3));  // typed 3 ticks later
//   host.inputs.push_back(test::Click(100, 50));
//   ... run the game ...
//   EXPECT_EQ(host.trace.back(), "17 bell");          // lines with their ticks
//   EXPECT_EQ(host.Output().back(), "tone 300 0.3");  // what was printed and sounded
//   EXPECT_TRUE(host.Has("SOUND IS OFF"));
//
// Time moves on by tick_step at every wait for a tick and stands still otherwise. An input
// is handed over when the game waits for input, one per wait; with after_ticks it is typed
// that many ticks after the input before it, whatever the game is doing then. When the game
// waits for input and none is left the host throws ProgramEnd{kInputUsedUp}. The time of day
// starts at time_of_day and follows the ticks; seconds_step moves it on at every reading, so
// that consecutive random draws are reseeded differently.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "device/host.h"
#include "device/keyboard.h"
#include "host/headless/trace.h"
#include "support/keys.h"
#include "support/trace.h"

namespace kelvara::test {

// The status of the ProgramEnd a recording host throws when the game waits and no input is left.
inline constexpr int kInputUsedUp = 99;

struct Input {
  enum class Kind { kKey, kClick, kCall };
  Kind kind = Kind::kKey;
  Key key;                     // kKey
  int x = 0, y = 0;            // kClick: where the pointer goes
  int button = 0;              // kClick: 0 left, 1 right
  std::function<void()> call;  // kCall: anything else, e.g. a press on a Mouse of the test's own
  // 0: handed over when the game next waits for input. Otherwise typed this many ticks after
  // the input before it.
  uint32_t after_ticks = 0;
};

[[nodiscard]] Input Press(Key key, uint32_t after_ticks = 0);
// A key by its script name (see keys.h): Press("y"), Press("space"), Press("right").
[[nodiscard]] Input Press(std::string_view name, uint32_t after_ticks = 0);
[[nodiscard]] Input Click(int x, int y, int button = 0, uint32_t after_ticks = 0);
[[nodiscard]] Input Call(std::function<void()> call);

class RecordingHost : public TracingHost, public Traced {
 public:
  void Attach(Machine& machine) override { machine_ = &machine; }
  uint32_t TickCount() override { return ticks; }
  double TickTime() override { return ticks; }
  int TimeOfDaySeconds() override;
  int MouseButtons() override { return mouse_buttons; }
  void WaitForTick() override;
  void WaitForInput() override;
  void OnNote(const Note& note) override { notes.push_back(note); }

  // One key press per character, by its script name: Type("yN ") types y, N and space.
  void Type(std::string_view characters);

  uint32_t ticks = 0;
  uint32_t tick_step = 1;
  int tick_waits = 0;
  int input_waits = 0;
  int time_of_day = 12 * 3600;
  int seconds_step = 0;
  int clock_reads = 0;
  int mouse_buttons = 2;  // a two-button mouse driver answers, as on the headless host
  std::deque<Input> inputs;
  std::vector<Note> notes;  // the speaker timeline
  // Called at every wait for a tick (after time moved on) and at every wait for input (before
  // the next input is handed over).
  std::function<void()> at_tick;
  std::function<void()> at_input_wait;

 private:
  void Record(std::string_view event) override;
  void Deliver();

  Machine* machine_ = nullptr;
  uint32_t last_input_ = 0;
};

}  // namespace kelvara::test
