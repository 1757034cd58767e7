// What the device layer needs from the world it runs in.
//
// A host supplies time (the PC tick clock and the time of day), delivers input into the
// keyboard buffer and the mouse driver, presents the screen, plays the speaker timeline and
// rings the bell. The game never sees which host it runs on: the window (sdl/) and the
// headless world of the tests and the command line (headless/) both implement this.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace kelvara {

class Machine;

// The PC timer: 1193182 Hz divided by 65536 counts per tick, about 18.2065 ticks a second.
inline constexpr uint32_t kTimerCountsPerSecond = 1193182;
inline constexpr uint32_t kTimerCountsPerTick = 65536;
inline constexpr double kTimerHz = kTimerCountsPerSecond;
inline constexpr double kTicksPerSecond = kTimerHz / kTimerCountsPerTick;
inline constexpr double kSecondsPerTick = kTimerCountsPerTick / kTimerHz;

// One tone on the speaker timeline, in ticks since program start. The speaker sounds from
// start_ticks to sound_end_ticks and is silent from there to end_ticks (the tune's notes
// rest for the last eighth of their length; a plain tone has sound_end_ticks == end_ticks).
struct Note {
  double start_ticks = 0;
  double sound_end_ticks = 0;
  double end_ticks = 0;
  int frequency_hz = 0;
};

// Thrown from a host's wait when the program must end for a reason outside the game: the
// window was closed, the headless script is used up. Caught where the program is run.
struct ProgramEnd {
  int status = 0;
};

// Thrown from a host's wait when the program must run again from its start on the same host
// (a replay going back to an earlier moment plays the game again from its start). Caught where
// the program is run, which runs it afresh on a new machine over the same host.
struct ProgramRestart {};

class Host {
 public:
  virtual ~Host() = default;

  // Called once before the program starts: the host keeps the machine to feed its keyboard
  // and mouse, to present its screen and to read its mouse pointer.
  virtual void Attach(Machine& machine) = 0;

  // Ticks since program start. Only the low 16 bits matter to the waits.
  virtual uint32_t TickCount() = 0;
  // The same clock with its fraction: ticks since program start. floor(TickTime()) ==
  // TickCount(). The note queue is a timeline on it.
  virtual double TickTime() = 0;
  // Seconds since midnight of the current time of day (0..86399).
  virtual int TimeOfDaySeconds() = 0;

  // Number of mouse buttons the mouse driver would answer at its reset; 0 without a mouse.
  virtual int MouseButtons() = 0;

  // The game is busy-waiting on the tick count: return once time has moved on (a tick has
  // passed or input has arrived). The host presents the screen and handles its window here.
  virtual void WaitForTick() = 0;
  // The game is busy-waiting for a key or a mouse press and none is there: return once input
  // may have arrived or time has moved on.
  virtual void WaitForInput() = 0;
  // The game is waiting for the note queue to run empty, a moment on the fine clock that
  // usually falls inside a tick: return once TickTime() has reached tick_time, or earlier when
  // a tick has passed on the way (the caller asks again until the moment has come). Input is
  // handled as in WaitForTick. A host whose clock only moves in whole ticks may keep the
  // default, which lets the wait run on to the next tick.
  virtual void WaitForTime(double tick_time) {
    (void)tick_time;
    WaitForTick();
  }

  // What happened, for the trace, the window and the audio. All have empty defaults.
  virtual void OnPrint(int /*row*/, int /*column*/, std::string_view /*text*/) {}
  virtual void OnTone(int /*frequency_hz*/, double /*duration_ticks*/) {}
  virtual void OnNote(const Note& /*note*/) {}
  virtual void OnBell() {}
  virtual void OnTune() {}
  virtual void OnColours(int /*foreground*/, int /*background*/) {}
  virtual void OnMode(bool /*graphics*/) {}
  virtual void OnKey(int /*character*/, int /*scan*/) {}
  virtual void OnMouse(int /*left*/, int /*right*/, int /*x*/, int /*y*/) {}
  virtual void OnExit(int /*status*/) {}
  // A piece has been put down for good, its tile and every flip it made drawn: the player's
  // (red) or the computer's, on the board's column (1..23) and row (1..14).
  virtual void OnPlacement(bool /*red*/, int /*column*/, int /*row*/, int /*flips*/) {}
};

}  // namespace kelvara
