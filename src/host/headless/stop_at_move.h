// The headless host stopped at the moment of a placement (host/seek.h): what a replay that
// seeks there shows, to compare with. The run ends there as at the end of its script.
#pragma once

#include "host/headless/headless_host.h"
#include "host/seek.h"

namespace kelvara {

class StopAtMoveHost final : public HeadlessHost {
 public:
  // Ends the run (ProgramEnd with status 0) at the moment of placement stop_at (0: the game's
  // first wait).
  StopAtMoveHost(HeadlessOptions options, int stop_at)
      : HeadlessHost(std::move(options)), stop_at_(stop_at) {}

  void WaitForTick() override {
    AtWait();
    HeadlessHost::WaitForTick();
  }
  void WaitForTime(double tick_time) override {
    AtWait();
    HeadlessHost::WaitForTime(tick_time);
  }
  void WaitForInput() override {
    AtWait();
    HeadlessHost::WaitForInput();
  }
  void OnPlacement(bool red, int column, int row, int flips) override {
    watch_.Placed(red, column, row, flips);
  }

  // Whether the run reached that moment; how many placements it made.
  [[nodiscard]] bool Stopped() const { return stopped_; }
  [[nodiscard]] int Placements() const { return static_cast<int>(watch_.Placements().size()); }

 private:
  void AtWait() {
    if (stopped_ || !watch_.Wait(static_cast<uint64_t>(TickTime())) ||
        watch_.Passed() != stop_at_) {
      return;
    }
    stopped_ = true;
    throw ProgramEnd{0};
  }

  int stop_at_;
  PlacementWatch watch_;
  bool stopped_ = false;
};

}  // namespace kelvara
