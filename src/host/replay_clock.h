// The game's clock in the window and the page: the real clock at the game's pace, or a
// recording played on it at any speed until it ends and the player takes over. Both hosts keep
// only their real clock, their sleep and their drawing: at each wait they ask this class how
// far the game's clock has come and until when to sleep, and it hands the recording's input
// over as the headless host does.
//
// The game's clock stands still between the waits, in the game and in its replay alike, so
// that what the game reads of it depends only on where its waits ended. A wait on the clock
// ends at its moment, unless the real clock has gone a whole tick past it (the process was
// stopped, or starved): it then ends late, in the tick the real clock has reached, which the
// recording keeps (`late`) and the replay's clock follows. A wait for input ends at the real
// clock, as a stamp names it.
//
// The clock is a count of ticks that only goes forward. TickCount is its low 32 bits, the
// counter the game reads and whose low 16 bits its waits watch; it wraps as a PC's did, so that
// a recording stamped at the last tick a recording can name (2^32 - 1) plays to its end, and
// the game goes on after it, instead of waiting for a count that cannot come.
//
// Real time is in seconds since the host started the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/script.h"
#include "host/script_feed.h"

namespace kelvara {

class Machine;
class ScriptRecorder;

class ReplayClock {
 public:
  // The player's clock from the start: no replay.
  ReplayClock() = default;
  // Plays a recording's lines (Recording::lines) at speed (1..kMaxSpeed, 0 as fast as it goes) from
  // the start. The host is told to handle its events at least every poll_seconds while the replay
  // runs on without a sleep (0: at every wait). The recorder, when given, is told of every input
  // typed (not owned).
  ReplayClock(std::string lines, bool mouse, int speed, double poll_seconds,
              ScriptRecorder* recorder);

  [[nodiscard]] bool Replaying() const { return feed_.has_value(); }
  // As fast as it goes: the replay plays no sound.
  [[nodiscard]] bool Silent() const { return feed_ && speed_ == 0; }

  // The game's clock in ticks, with its fraction, where the last wait left it.
  [[nodiscard]] double TickTime(double real) const;
  // Its low 32 bits, whole ticks.
  [[nodiscard]] uint32_t TickCount(double real) const;
  // The whole ticks without wrapping, as the recording counts them.
  [[nodiscard]] uint64_t Ticks(double real) const;
  // Where a wait on the clock ends: at the next tick, or at the moment when that comes first.
  [[nodiscard]] double WaitEnd(double real, std::optional<double> moment = std::nullopt) const;

  // One step of a sleep until the game's clock reaches the tick: either it has (in a replay
  // the clock then stands at the tick), or the host sleeps until wake, handling its events, and
  // asks again. poll: a replay has run on without a sleep for its poll_seconds; the host
  // handles its waiting events (and presents) before it goes on, so that it stays responsive
  // and can be closed however fast the replay plays.
  struct Step {
    bool reached = false;
    bool poll = false;
    double wake = 0;  // real seconds
  };
  [[nodiscard]] Step Toward(double tick, double real);

  // A wait on the clock ended: types the replay's input that has come due, the clock having
  // moved on to the tick a late wait of the recording ended in.
  void ClockWaitEnded(Machine& machine, double real);
  // The tick the last wait on the clock would have ended in, had it not ended late: the
  // recorder's `late` lines.
  [[nodiscard]] uint64_t OnTimeTick() const { return on_time_tick_; }
  // A wait for input of the player's (no replay) has ended: the clock moves on to the real one.
  void InputWaitEnded(double real);
  // At a wait for input: the moment the next input comes, or none when the recording is used
  // up: the player has then taken over.
  [[nodiscard]] std::optional<double> InputMoment(double real);
  // At a wait for input, once that moment has come: hands over the next input and those that
  // came with it.
  void HandOver(Machine& machine, double real);

  // The replay's speed from this moment on (ignored once it has ended, or out of range).
  void SetSpeed(int speed, double real);
  // The player takes over: the clock goes on from the replay's moment at the game's pace.
  void TakeOver(double real);
  // A paused replay's clock stands still, and no wait on it ends, until it goes on again from
  // the same moment at its speed (ignored once it has ended).
  void Pause(bool paused, double real);
  [[nodiscard]] bool Paused() const { return feed_ && paused_; }

  // The real moment, in ticks since the start, when the game's clock stands at the tick: a
  // replay's notes are shorter by its speed.
  [[nodiscard]] double RealTicks(double tick) const;

 private:
  // The game's ticks per real second now.
  [[nodiscard]] double Pace() const;
  // Where the real clock has brought the player's game (no replay).
  [[nodiscard]] double RealTickTime(double real) const;

  std::optional<ScriptFeed> feed_;  // while a replay plays
  int speed_ = 1;
  bool paused_ = false;
  double poll_seconds_ = 0;
  std::optional<double> last_poll_;
  double now_ = 0;  // the game's clock
  uint64_t on_time_tick_ = 0;
  // The clock stood at origin_tick_ at the real origin_real_, and goes on at Pace() from there.
  double origin_real_ = 0;
  double origin_tick_ = 0;
};

}  // namespace kelvara
