#include "fuzz/replay_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "device/host.h"
#include "device/machine.h"
#include "game/game.h"
#include "host/replay_clock.h"
#include "host/script_feed.h"
#include "host/seek.h"
#include "host/time_of_day.h"
#include "shell/state_loop.h"

namespace kelvara::fuzz {
namespace {

constexpr std::string_view kHeader = "# kelvara --time 12:00:00\n# recording format 1\n";
constexpr std::string_view kHeaderWithoutMouse =
    "# kelvara --time 12:00:00 --no-mouse\n# recording format 1\n";
// Real seconds the game takes between two of its waits, and the hosts' poll interval.
constexpr double kWaitCost = 0.0005;
constexpr double kPollSeconds = 0.02;
// A replay stops when it has gone on far longer than any recording of the fuzzer's size could.
constexpr long kWaitBudget = 1'000'000;
// How the model ends the run, and why.
constexpr int kHandedOver = 0;
constexpr int kOverBudget = 97;
constexpr int kFault = 96;

class ModelHost final : public Host {
 public:
  // The screen at the moment of each placement is kept (Screens).
  ModelHost(std::string lines, bool mouse, int speed)
      : mouse_(mouse), clock_(std::move(lines), mouse, speed, kPollSeconds, nullptr) {}

  void Attach(Machine& machine) override { machine_ = &machine; }
  uint32_t TickCount() override { return clock_.TickCount(real_); }
  double TickTime() override { return clock_.TickTime(real_); }
  int TimeOfDaySeconds() override { return TimeOfDayAfter(12 * 3600, TickCount()); }
  int MouseButtons() override { return mouse_ ? 2 : 0; }

  void OnPlacement(bool red, int column, int row, int flips) override {
    watch_.Placed(red, column, row, flips);
  }

  void WaitForTick() override {
    const uint32_t before = TickCount();
    Spend();
    SleepUntil(clock_.WaitEnd(real_));
    clock_.ClockWaitEnded(*machine_, real_);
    if (TickCount() == before) Fail("a wait for the tick ended in the same tick");
  }
  void WaitForTime(double tick_time) override {
    Spend();
    SleepUntil(clock_.WaitEnd(real_, tick_time));
    clock_.ClockWaitEnded(*machine_, real_);
  }
  void WaitForInput() override {
    Spend();
    // Once the replay has handed the game over, the player would be asked: the run ends.
    const std::optional<double> when = clock_.InputMoment(real_);
    if (!when) throw ProgramEnd{kHandedOver};
    SleepUntil(*when);
    clock_.HandOver(*machine_, real_);
  }

  [[nodiscard]] const std::string& Fault() const { return fault_; }
  [[nodiscard]] const std::map<int, std::vector<uint8_t>>& Screens() const { return screens_; }
  [[nodiscard]] int Placements() const { return watch_.Passed(); }

 private:
  void Fail(std::string fault) {
    if (fault_.empty()) fault_ = std::move(fault);
    throw ProgramEnd{kFault};
  }
  void Spend() {
    if (++waits_ > kWaitBudget) throw ProgramEnd{kOverBudget};
    real_ += kWaitCost;
    Watch();
    if (watch_.Wait(clock_.Ticks(real_))) {
      const uint8_t* pixels = machine_->screen.Pixels();
      screens_[watch_.Passed()].assign(pixels, pixels + std::size_t{kScreenWidth} * kScreenHeight);
    }
  }
  // The clock only goes forward, and the host handles its events every poll interval.
  void Watch() {
    const double now = clock_.TickTime(real_);
    if (now < last_time_) Fail("the clock went back");
    last_time_ = now;
    if (real_ > last_poll_ + kPollSeconds + kWaitCost * 2) Fail("no poll for too long");
  }
  void SleepUntil(double tick) {
    for (int steps = 0;; ++steps) {
      if (steps > 10'000) Fail("a sleep that never reaches its tick");
      const ReplayClock::Step step = clock_.Toward(tick, real_);
      if (step.poll || !clock_.Replaying()) last_poll_ = real_;
      if (step.reached) break;
      if (!(step.wake > real_)) Fail("a sleep that ends before it starts");
      real_ = step.wake;
      // A sleep handles the host's events.
      last_poll_ = real_;
    }
    Watch();
  }

  bool mouse_;
  ReplayClock clock_;
  Machine* machine_ = nullptr;
  double real_ = 0;
  double last_time_ = 0;
  double last_poll_ = 0;
  long waits_ = 0;
  std::string fault_;
  PlacementWatch watch_;
  std::map<int, std::vector<uint8_t>> screens_;
};

// The index, as the window and the page make it, holds the placements the replay made; and the
// seeks they offer land at the moment asked for and show what the replay played straight
// showed there: the start, a placement in the middle and the last.
std::string CheckSeeks(const Recording& recording, const std::map<int, std::vector<uint8_t>>& at,
                       int placements) {
  const int indexed =
      static_cast<int>(IndexPlacements(recording, &RunProgramOnce, {}).placements.size());
  if (placements != indexed) {
    return "the index holds " + std::to_string(indexed) + " placements, the replay made " +
           std::to_string(placements);
  }
  for (const int k : {0, placements / 2, placements}) {
    const std::vector<uint8_t>& expected = at.at(k);
    ReplayRun host(recording, k);
    Machine machine(host);
    Game game(machine);
    (void)RunProgram(game);
    if (!host.Stopped()) return "a seek to placement " + std::to_string(k) + " never landed";
    const uint8_t* pixels = machine.screen.Pixels();
    if (!std::equal(expected.begin(), expected.end(), pixels)) {
      return "a seek to placement " + std::to_string(k) + " of " + std::to_string(placements) +
             " shows another screen than the replay played straight";
    }
  }
  return {};
}

}  // namespace

std::string CheckReplay(std::string_view bytes) {
  if (bytes.empty()) return {};
  constexpr int kSpeeds[] = {1, kMaxSpeed, 0};
  const auto first = static_cast<unsigned char>(bytes[0]);
  const int speed = kSpeeds[first % 3];
  const std::string_view header = first / 3 % 2 == 0 ? kHeader : kHeaderWithoutMouse;
  std::optional<Recording> recording;
  try {
    recording = ReadRecording(std::string(header) + std::string(bytes.substr(1)));
  } catch (const RecordingError&) {
    return {};
  }
  int status = -1;
  std::string fault;
  std::map<int, std::vector<uint8_t>> screens;
  int placements = 0;
  {
    ModelHost host(recording->lines, recording->header.mouse, speed);
    Machine machine(host);
    Game game(machine);
    status = RunProgram(game);
    fault = host.Fault();
    screens = host.Screens();
    placements = host.Placements();
  }
  if (!fault.empty()) return fault;
  if (status == kOverBudget) return "the replay went on past its budget";
  if (status != kHandedOver) return "the replay ended with status " + std::to_string(status);
  return CheckSeeks(*recording, screens, placements);
}

}  // namespace kelvara::fuzz
