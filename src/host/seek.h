// Seeking in a replay: the placements of a recording's game, and the way back to the moment of
// any of them.
//
// A placement is a piece put down for good by the player (red) or the computer (white): not a
// pass, not a take-back, not a refused move. They are numbered 1..M in the order the game makes
// them; a take-back that lifts pieces again numbers nothing anew. The moment of placement k is
// the game's first wait (on the clock or for input) after Host::OnPlacement told of it: its
// tile and all its flips are drawn then. Moment 0 is the game's first wait.
//
// The game is deterministic, so a seek plays the recording again from its start in virtual
// time, silently, up to the moment asked for: a whole game costs a few milliseconds. The window
// and the page do that on their own host (throwing ProgramRestart from a wait and stopping at
// the moment); ReplayRun does it with no host around it, for the index of a recording's
// placements and for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/host.h"
#include "host/replay_clock.h"
#include "host/script_feed.h"

namespace kelvara {

struct Placement {
  bool red = true;    // the player's; false: the computer's
  int column = 0;     // 1..23
  int row = 0;        // 1..14
  int flips = 0;      // the pieces it turned
  uint64_t tick = 0;  // the game's tick at its moment
  friend bool operator==(const Placement&, const Placement&) = default;
};

// {"side":"red","column":C,"row":R,"flips":F,"tick":T}
[[nodiscard]] std::string PlacementJson(const Placement& placement);

// Counts the placements of one run of the game and tells when their moments come. Every host
// that seeks keeps one: OnPlacement goes to Placed, and every wait starts with Wait.
class PlacementWatch {
 public:
  void Placed(bool red, int column, int row, int flips);
  // The start of a wait at this tick: true when it is a moment (the run's first wait, or the
  // first after a placement); Passed() then counts that placement.
  bool Wait(uint64_t tick);
  // The last placement whose moment has come: 0 before the first.
  [[nodiscard]] int Passed() const { return passed_; }
  // Every placement so far, the last one's tick set once its moment has come.
  [[nodiscard]] const std::vector<Placement>& Placements() const { return placements_; }

 private:
  std::vector<Placement> placements_;
  bool due_ = true;  // the next wait is a moment
  int passed_ = 0;
};

// The seeks of a replay in a host on a real clock (the window, the page): which run of the game
// is a seek's, where it lands, the pause, and a take-over asked for while a seek is under way.
// The host asks RestartIfAsked at the start of every wait and before and after every sleep,
// and Moment at the start of every wait, and tells Placed of every placement.
class ReplaySeeks {
 public:
  ReplaySeeks() = default;
  // The replay's placements (IndexPlacements), and the one it opens at, paused (none: it plays
  // from the start).
  ReplaySeeks(std::vector<Placement> placements, std::optional<int> open_at);

  [[nodiscard]] int Count() const { return static_cast<int>(placements_.size()); }
  // Placement k (1..Count()), or none.
  [[nodiscard]] const Placement* At(int k) const;
  // The last placement whose moment has come in this run.
  [[nodiscard]] int Passed() const { return watch_.Passed(); }
  // Where a step goes from: the seek under way, or the placement shown last.
  [[nodiscard]] int From() const { return target_.value_or(watch_.Passed()); }
  // A seek is under way (asked for, or its run playing at once, silently and unseen).
  [[nodiscard]] bool Seeking() const { return target_.has_value(); }
  // The replay has sought since it began: it keeps its own saved game.
  [[nodiscard]] bool Sought() const { return sought_; }
  [[nodiscard]] bool Paused() const { return paused_; }

  // A run of the game starts (Host::Attach).
  void Started() { watch_ = PlacementWatch(); }
  void Placed(bool red, int column, int row, int flips) { watch_.Placed(red, column, row, flips); }
  // To the moment of placement k (clamped to 0..Count()), paused: the game starts again.
  void Seek(int k);
  // Throws ProgramRestart once a seek has been asked for.
  void RestartIfAsked();
  // The start of a wait: true when the replay's place is to be shown again, at a placement's
  // moment or where a seek lands (it then pauses the clock and sets it to the speed). A
  // take-over asked for during the seek is then due (TakeOverDue).
  bool Moment(ReplayClock& clock, double real, int speed);
  void Pause(bool paused, ReplayClock& clock, double real);
  // The player asks to take over: true when that can be done now; during a seek, once it lands.
  bool TakeOverNow();
  [[nodiscard]] bool TakeOverDue();
  // The replay has ended: taken over, or used up.
  void Ended() { paused_ = false; }

 private:
  std::vector<Placement> placements_;
  PlacementWatch watch_;       // this run's placements
  std::optional<int> target_;  // a seek under way: the placement it lands at
  bool restart_ = false;       // a seek asked for: the game starts again at its next wait
  bool sought_ = false;
  bool paused_ = false;
  bool take_over_ = false;  // the player takes over once the seek has landed
  bool take_over_due_ = false;
};

// Runs the game once over the host, from its start until it ends or the host throws
// ProgramEnd: a fresh machine and game, as the program does (RunProgram), with its saved game
// in the folder. Given by the program's top, which alone sees the game: a plain function, so
// that the page's program carries no std::function for it.
using GameRun = void (*)(Host& host, const std::filesystem::path& save_folder);

// A clock of real time in seconds, from any start, for a budget.
using SecondsClock = double (*)();
// std::chrono's steady clock. (The page gives its own: std::chrono's error reports would bring
// printf into the page's program.)
[[nodiscard]] double SteadySeconds();

// A host that plays a recording in virtual time as the window's replay clock plays it at once
// (no sound, no picture), counting the placements; with a stop, it ends the run (ProgramEnd
// with status 0) at that placement's moment, the machine's screen then showing it.
class ReplayRun final : public Host {
 public:
  ReplayRun(const Recording& recording, std::optional<int> stop_at = std::nullopt);

  // Ends the run (ProgramEnd with status 0) once it has gone on for that many seconds of real
  // time, as the clock tells it: a recording can hold games that take minutes to play even at
  // once.
  void SetBudget(double seconds, SecondsClock now = &SteadySeconds);
  [[nodiscard]] bool OverBudget() const { return over_budget_; }

  void Attach(Machine& machine) override { machine_ = &machine; }
  uint32_t TickCount() override { return clock_.TickCount(0); }
  double TickTime() override { return clock_.TickTime(0); }
  int TimeOfDaySeconds() override;
  int MouseButtons() override { return mouse_ ? 2 : 0; }
  void WaitForTick() override;
  void WaitForTime(double tick_time) override;
  void WaitForInput() override;
  void OnPlacement(bool red, int column, int row, int flips) override {
    watch_.Placed(red, column, row, flips);
  }

  [[nodiscard]] const PlacementWatch& Watch() const { return watch_; }
  // Whether the run stopped at the moment asked for.
  [[nodiscard]] bool Stopped() const { return stopped_; }

 private:
  void AtWait();
  void ClockWait(double tick);

  int start_time_of_day_;
  bool mouse_;
  std::optional<int> stop_at_;
  ReplayClock clock_;
  PlacementWatch watch_;
  Machine* machine_ = nullptr;
  bool stopped_ = false;
  std::optional<double> deadline_;  // on now_
  SecondsClock now_ = nullptr;
  uint32_t waits_ = 0;
  bool over_budget_ = false;
};

// A folder of its own for the saved game of a replay that seeks: a seek plays again what the
// replay has played already, saves included, and the saved game on the disk is the player's.
// The folder holds the saved game as it stood when the replay began, and every run is given it
// so again (Reset). It is removed with this object.
class SeekScratch {
 public:
  // The saved game's name and the folder it is in (empty: the current directory); seed: its
  // bytes when the replay began, none when there was no saved game.
  SeekScratch(std::string name, std::optional<std::string> seed);
  ~SeekScratch();
  SeekScratch(const SeekScratch&) = delete;
  SeekScratch& operator=(const SeekScratch&) = delete;

  // The folder, holding the saved game as it was when the replay began. Throws
  // std::runtime_error when it cannot be made.
  [[nodiscard]] const std::filesystem::path& Reset();

 private:
  std::string name_;
  std::optional<std::string> seed_;
  std::filesystem::path folder_;
};

// The placements of a recording's game, each with its moment's tick: the game run once in
// virtual time over ReplayRun. With a budget, only those whose moments come within that many
// seconds of real time (a whole game takes a few milliseconds).
struct PlacementIndex {
  std::vector<Placement> placements;
  bool whole = true;  // false: the budget ran out before the recording did
};
[[nodiscard]] PlacementIndex IndexPlacements(const Recording& recording, GameRun run,
                                             const std::filesystem::path& save_folder,
                                             std::optional<double> budget_seconds = std::nullopt,
                                             SecondsClock now = &SteadySeconds);

// The budget the window and the page give the index: hundreds of times a whole game's cost.
inline constexpr double kIndexBudgetSeconds = 1.0;

}  // namespace kelvara
