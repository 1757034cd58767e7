// Runs the real program on the headless host, in-process, from a script of keys and clicks
// (the same script language as `kelvara --headless --script`), and collects what it did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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
};

// The trace (Traced::trace, with its queries) is the headless host's, e.g.
// `120 print 2 40 "SOUND IS OFF"`.
struct FlowRun : Traced {
  int status = -1;
  std::vector<uint8_t> final_attributes;  // 640 x 200 attributes when the run ended
  std::vector<std::string> saved_game;    // KELVAR.GM bytes at the end ("" when none), one entry
};

// Script lines are separated by '\n'. A malformed script fails the calling test.
FlowRun RunFlow(std::string_view script, const FlowSettings& settings = {});

}  // namespace kelvara::test
