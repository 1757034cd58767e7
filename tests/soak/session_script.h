// Random but reproducible whole sessions for the headless host: from one seed, the mouse or
// none, a time of day and a script of everything a player can throw at the game — keys of
// every kind, clicks anywhere and on cells, every command letter with its answers, keys typed
// during animations — long enough that games run to their end and new ones start.
#pragma once

#include <cstdint>
#include <string>

namespace kelvara::soak {

struct Session {
  uint64_t seed = 0;
  bool mouse = true;
  std::string time;    // HH:MM:SS
  std::string script;  // the headless script language, one line each
  int lines = 0;
};

[[nodiscard]] Session PlanSession(uint64_t seed);

// The command line that replays a session from its script file.
[[nodiscard]] std::string ReplayCommand(const Session& session, const std::string& script_file);

}  // namespace kelvara::soak
