/*
 * Plays a recorded game and finds its way in it by placements. PlacementWatch ties a placement to
 * the first wait after it, and both replays build on that: ReplaySeeks reaches a placement by
 * having the game run again from its start, while ReplayRun plays a recording without real time
 * and ends it by throwing ProgramEnd from a wait. IndexPlacements uses such a run to list the
 * placements with their ticks. SeekScratch keeps a saved game in a temporary folder that can be
 * put back to its first state.
 */
#include "host/seek.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "device/machine.h"
#include "host/time_of_day.h"

namespace kelvara {

std::string PlacementJson(const Placement& placement) {
  return std::string(R"({"side":")") + (placement.red ? "red" : "white") + R"(","column":)" +
         std::to_string(placement.column) + R"(,"row":)" + std::to_string(placement.row) +
         R"(,"flips":)" + std::to_string(placement.flips) + R"(,"tick":)" +
         std::to_string(placement.tick) + '}';
}

// The tick is not known yet: due_ leaves it to the next Wait to fill in.
void PlacementWatch::Placed(bool red, int column, int row, int flips) {
  Placement placement;
  placement.red = red;
  placement.column = column;
  placement.row = row;
  placement.flips = flips;
  placements_.push_back(placement);
  due_ = true;
}

// True once after a placement, at the first wait that follows; further waits return false until
// due_ is set again.
bool PlacementWatch::Wait(uint64_t tick) {
  if (!due_) return false;
  due_ = false;
  passed_ = static_cast<int>(placements_.size());
  if (!placements_.empty()) placements_.back().tick = tick;
  return true;
}

ReplaySeeks::ReplaySeeks(std::vector<Placement> placements, std::optional<int> open_at)
    : placements_(std::move(placements)) {
  if (!open_at) return;
  // No restart is asked for here, unlike in Seek: the target is set before the replay begins. With
  // 12 placements, 40 becomes 12.
  target_ = std::clamp(*open_at, 0, Count());
  sought_ = true;
}

// Placements count from 1, as 0 stands for the start of the game and has no entry.
const Placement* ReplaySeeks::At(int k) const {
  if (k < 1 || k > Count()) return nullptr;
  return &placements_[static_cast<std::size_t>(k - 1)];
}

void ReplaySeeks::Seek(int k) {
  target_ = std::clamp(k, 0, Count());
  sought_ = true;
  restart_ = true;
}

// The flag is cleared before the throw, so one seek restarts the program once; target_ stays set
// for the new run to stop at.
void ReplaySeeks::RestartIfAsked() {
  if (!restart_) return;
  restart_ = false;
  throw ProgramRestart{};
}

// While a seek is under way this is false for the placements before the target. On arrival the
// clock gets its playing speed back and is paused, and a take-over that was put off falls due.
bool ReplaySeeks::Moment(ReplayClock& clock, double real, int speed) {
  if (!watch_.Wait(clock.Ticks(real))) return false;
  if (!target_) return true;
  if (watch_.Passed() < *target_) return false;
  target_.reset();
  paused_ = true;
  clock.SetSpeed(speed, real);
  clock.Pause(true, real);
  take_over_due_ = take_over_;
  take_over_ = false;
  return true;
}

void ReplaySeeks::Pause(bool paused, ReplayClock& clock, double real) {
  // A seek must run on to its target, where Moment pauses the clock itself.
  if (target_) return;
  paused_ = paused;
  clock.Pause(paused, real);
}

// False puts the take-over off until the seek arrives; TakeOverDue then reports it once.
bool ReplaySeeks::TakeOverNow() {
  if (!target_) return true;
  take_over_ = true;
  return false;
}

bool ReplaySeeks::TakeOverDue() {
  const bool due = take_over_due_;
  take_over_due_ = false;
  return due;
}

ReplayRun::ReplayRun(const Recording& recording, std::optional<int> stop_at)
    : start_time_of_day_(recording.header.time_of_day_seconds),
      mouse_(recording.header.mouse),
      stop_at_(stop_at),
      // At once: the clock stands still between the waits and jumps to each one's end.
      clock_(recording.lines, recording.header.mouse, 0, 0, nullptr) {}

// Counted from the recording's own start time, so the replayed game sees the same hours whenever
// it is run.
int ReplayRun::TimeOfDaySeconds() { return TimeOfDayAfter(start_time_of_day_, TickCount()); }

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ReplayRun::SetBudget(double seconds, SecondsClock now) {
  now_ = now;
  deadline_ = now_() + seconds;
}

void ReplayRun::AtWait() {
  // The clock is read only now and then: a wait costs far less.
  if (deadline_ && ++waits_ % 4096 == 0 && now_() > *deadline_) {
    over_budget_ = true;
    throw ProgramEnd{0};
  }
  // Wait comes first in the condition because it must record the tick and the count even when no
  // stop is set.
  if (!watch_.Wait(clock_.Ticks(0)) || !stop_at_ || watch_.Passed() != *stop_at_) return;
  stopped_ = true;
  throw ProgramEnd{0};
}

void ReplayRun::ClockWait(double tick) {
  (void)clock_.Toward(tick, 0);
  clock_.ClockWaitEnded(*machine_, 0);
}

void ReplayRun::WaitForTick() {
  AtWait();
  ClockWait(clock_.WaitEnd(0));
}

void ReplayRun::WaitForTime(double tick_time) {
  AtWait();
  ClockWait(clock_.WaitEnd(0, tick_time));
}

void ReplayRun::WaitForInput() {
  // Comes before the check for the recording's end, so that a last placement still gets its tick.
  AtWait();
  const std::optional<double> when = clock_.InputMoment(0);
  // The recording is used up: here the player would take over.
  if (!when) throw ProgramEnd{0};
  (void)clock_.Toward(*when, 0);
  clock_.HandOver(*machine_, 0);
}

SeekScratch::SeekScratch(std::string name, std::optional<std::string> seed)
    : name_(std::move(name)), seed_(std::move(seed)) {}

SeekScratch::~SeekScratch() {
  if (folder_.empty()) return;
  // The error is dropped, since a destructor must not throw over a leftover folder.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

const std::filesystem::path& SeekScratch::Reset() {
  std::error_code error;
  if (folder_.empty()) {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) throw std::runtime_error("cannot find a temporary folder: " + error.message());
    for (int attempt = 0; folder_.empty(); ++attempt) {
      const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
      // A name already taken by a folder gives false without an error, and the next attempt number
      // makes a new one.
      std::filesystem::path folder =
          temporary / ("kelvara-seek-" + std::to_string(stamp) + "-" + std::to_string(attempt));
      // Made here and now, so that it is nobody else's.
      if (std::filesystem::create_directory(folder, error)) folder_ = std::move(folder);
      if (error && attempt > 100) {
        throw std::runtime_error("cannot make a folder in " + temporary.string() + ": " +
                                 error.message());
      }
    }
  }
  const std::filesystem::path saved = folder_ / name_;
  if (seed_) {
    // C's files, not the streams: the page's download carries no code of theirs.
#ifdef _WIN32
    std::FILE* out = _wfopen(saved.c_str(), L"wb");
#else
    std::FILE* out = std::fopen(saved.c_str(), "wb");
#endif
    const bool written =
        out != nullptr && std::fwrite(seed_->data(), 1, seed_->size(), out) == seed_->size();
    // Closing writes out what is still buffered, so a full disk may show only here.
    if (out != nullptr && std::fclose(out) != 0) error = std::make_error_code(std::errc::io_error);
    if (!written || error) {
      throw std::runtime_error("cannot write " + saved.string() + ": " + std::strerror(errno));
    }
  } else {
    // With no seed the game starts without a saved file; removing one that does not exist is no
    // error.
    std::filesystem::remove(saved, error);
  }
  return folder_;
}

PlacementIndex IndexPlacements(const Recording& recording, GameRun run,
                               const std::filesystem::path& save_folder,
                               std::optional<double> budget_seconds, SecondsClock now) {
  ReplayRun replay(recording);
  if (budget_seconds) replay.SetBudget(*budget_seconds, now);
  run(replay, save_folder);
  PlacementIndex index;
  index.placements = replay.Watch().Placements();
  index.whole = !replay.OverBudget();
  // A placement whose moment never came (the recording ended first) cannot be sought.
  if (static_cast<int>(index.placements.size()) > replay.Watch().Passed()) {
    index.placements.resize(static_cast<std::size_t>(replay.Watch().Passed()));
  }
  return index;
}

}  // namespace kelvara
