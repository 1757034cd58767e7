// Runs the real program on the headless host, in-process, from a script of keys and clicks
// (the same script language as `kelvara --headless --script`), and collects what it did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "support/temp_folder.h"
#include "support/trace.h"

namespace kelvara::test {

struct FlowSettings {
  bool mouse = true;
  std::string time = "12:00:00";  // time of day at program start, HH:MM:SS
  // Called every time the game waits for input and the host is about to hand it the next
  // script line (also when the script is used up), with the live game.
  std::function<void(Game&)> at_input_wait;
  // Working directory of the run (where KELVAR.GM lives). Empty: a fresh temporary
  // directory, removed afterwards.
  std::filesystem::path directory;

  // A hang costs seconds, not the test's whole timeout. A run that is still going after this
  // many ticks or input waits ends there with kOverBudgetStatus and a last trace line saying
  // so; the longest soak session takes about 230,000 ticks and 360,000 waits. A loop that
  // never waits at all is caught by the seconds (KELVARA_HANG_SECONDS, where set, instead):
  // the test program then ends at once, with the run's name and a failure. The longest soak
  // session takes 2 seconds on a busy machine, and 12 to 16 under the sanitizers with eight
  // test programs sharing two busy cores; the soak's and the recordings' CTest timeout is 300.
  uint32_t tick_budget = 2'000'000;
  int64_t input_wait_budget = 4'000'000;
  int hang_seconds = 60;
  // How a hung run is named: empty for the test that runs it.
  std::string name;
  // Where the run's recording goes, written as the window writes it, or nowhere.
  std::ostream* record = nullptr;
};

// The status of a run that went over its budget of ticks or input waits.
inline constexpr int kOverBudgetStatus = 98;

// The trace (Traced::trace, with its queries) is the headless host's, e.g.
// `120 print 2 40 "SOUND IS OFF"`.
struct FlowRun : Traced {
  int status = -1;
  std::vector<uint8_t> final_attributes;  // 640 x 200 attributes when the run ended
  std::vector<std::string> saved_game;    // KELVAR.GM bytes at the end ("" when none), one entry
};

// Script lines are separated by '\n'. A malformed script fails the calling test.
FlowRun RunFlow(std::string_view script, const FlowSettings& settings = {});

// One whole game at 12:00:00 on the headless host: heads, the test player's moves (AutoPlayer),
// the answer N and the farewell screen's key; and the script that replays it.
struct AutoGame {
  int status = -1;
  int moves = 0;
  uint32_t ticks = 0;
  std::string script;
};
AutoGame PlayAutoGame(bool mouse);

// The recording of that whole game, as --record writes it (a whole game of some 120
// placements, both sides').
std::string AutoGameRecording(bool mouse);

}  // namespace kelvara::test
