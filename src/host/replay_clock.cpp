/*
 * Moves one count of ticks, now_, forward only as waits end, driven by the real clock or, while
 * feed_ is set, by a recording. Toward ends a wait on the clock, and ClockWaitEnded follows it so
 * that a replay can move on to a late wait's tick and type what is due. InputWaitEnded moves the
 * player's clock, while InputMoment and HandOver serve a replay's waits for input. A change of
 * speed, a pause or a takeover first moves the origin to now_.
 */
#include "host/replay_clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "device/host.h"

namespace kelvara {
namespace {

// A sleep is never planned further ahead than this: the host asks again then.
constexpr double kLongestSleepSeconds = 1e6;
// The largest count of ticks kept; far beyond any game, and exact in a double.
constexpr double kMostTicks = 9.0e15;

}  // namespace

ReplayClock::ReplayClock(std::string lines, bool mouse, int speed, double poll_seconds,
                         ScriptRecorder* recorder)
    : speed_(std::clamp(speed, 0, kMaxSpeed)), poll_seconds_(poll_seconds) {
  feed_.emplace(std::move(lines), mouse, recorder);
}

// Speed 0 counts as 1 here because RealTicks divides by the pace; Toward handles speed 0 by
// itself.
double ReplayClock::Pace() const { return kTicksPerSecond * (feed_ ? std::max(speed_, 1) : 1); }

double ReplayClock::RealTickTime(double real) const {
  return std::clamp(origin_tick_ + (real - origin_real_) * kTicksPerSecond, origin_tick_,
                    kMostTicks);
}

double ReplayClock::TickTime(double /*real*/) const { return now_; }

uint64_t ReplayClock::Ticks(double real) const {
  return static_cast<uint64_t>(std::floor(TickTime(real)));
}

uint32_t ReplayClock::TickCount(double real) const {
  return static_cast<uint32_t>(Ticks(real) & 0xFFFFFFFFU);
}

double ReplayClock::WaitEnd(double real, std::optional<double> moment) const {
  const double next_tick = std::floor(TickTime(real)) + 1;
  return moment ? std::min(*moment, next_tick) : next_tick;
}

ReplayClock::Step ReplayClock::Toward(double tick, double real) {
  Step step;
  tick = std::min(tick, kMostTicks);
  if (Paused()) {
    step.wake = real + kLongestSleepSeconds;
    return step;
  }
  // A replay's now_ stands still during the wait, so the real moment due ends it. At speed 0 due
  // is real itself, and no wait sleeps.
  const double due = feed_ && speed_ == 0 ? real : origin_real_ + (tick - origin_tick_) / Pace();
  const double clock = feed_ ? now_ : RealTickTime(real);
  if (clock < tick && !(feed_ && real >= due)) {
    step.wake = std::min(due, real + kLongestSleepSeconds);
    return step;
  }
  // A whole tick past its moment, the player's wait has ended late.
  now_ = std::max(now_, !feed_ && clock >= tick + 1 ? std::floor(clock) : tick);
  // The planned tick is kept even when the wait ended late: a player's wait for 104 found at 105.3
  // puts now_ at 105 and leaves 104 here.
  on_time_tick_ = static_cast<uint64_t>(std::floor(tick));
  step.reached = true;
  if (feed_ && (!last_poll_ || real >= *last_poll_ + poll_seconds_)) {
    step.poll = true;
    last_poll_ = real;
  }
  return step;
}

void ReplayClock::ClockWaitEnded(Machine& machine, double real) {
  if (!feed_) return;
  const uint64_t end = feed_->ClockWaitEnds(machine, Ticks(real));
  if (end > Ticks(real)) now_ = std::min(static_cast<double>(end), kMostTicks);
}

void ReplayClock::InputWaitEnded(double real) {
  if (!feed_) now_ = std::max(now_, StampTime(RealTickTime(real)));
}

std::optional<double> ReplayClock::InputMoment(double real) {
  if (!feed_) return std::nullopt;
  const std::optional<double> when = feed_->NextInputTime(TickTime(real));
  if (!when) TakeOver(real);
  return when;
}

void ReplayClock::HandOver(Machine& machine, double real) {
  if (feed_) feed_->HandOver(machine, Ticks(real));
}

void ReplayClock::SetSpeed(int speed, double real) {
  if (!feed_ || speed < 0 || speed > kMaxSpeed) return;
  // With the old origin, ticks already played would be counted again at the new speed.
  origin_tick_ = now_;
  origin_real_ = real;
  speed_ = speed;
}

void ReplayClock::Pause(bool paused, double real) {
  if (!feed_ || paused == paused_) return;
  origin_tick_ = now_;
  origin_real_ = real;
  paused_ = paused;
}

void ReplayClock::TakeOver(double real) {
  if (!feed_) return;
  origin_tick_ = now_;
  origin_real_ = real;
  feed_.reset();
  paused_ = false;
}

double ReplayClock::RealTicks(double tick) const {
  return origin_real_ * kTicksPerSecond + (tick - origin_tick_) * kTicksPerSecond / Pace();
}

}  // namespace kelvara
