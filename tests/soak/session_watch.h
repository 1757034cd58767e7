// What must hold at every input wait of any session, whatever was typed or clicked: every
// cell of the board reads as one of its four states, the score line shows the pieces on the
// screen, and the stack does not grow. And at the end: the program left only through the
// farewell screen or the end of its script, with a saved game that is whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"

namespace kelvara::soak {

class SessionWatch {
 public:
  // For FlowSettings::at_input_wait. After the first fault it ends the run at once.
  void AtInputWait(Game& game);

  // The first fault seen, empty while there is none.
  [[nodiscard]] const std::string& Fault() const { return fault_; }
  [[nodiscard]] int Waits() const { return waits_; }
  // Waits at which the whole board and the score line could be held against each other.
  [[nodiscard]] int ScoresChecked() const { return scores_checked_; }
  [[nodiscard]] std::ptrdiff_t StackSpread() const { return deepest_ - shallowest_; }

 private:
  void Report(const std::string& fault);
  void CheckStack();
  void CheckBoard(const Game& game);

  std::string fault_;
  int waits_ = 0;
  int scores_checked_ = 0;
  std::ptrdiff_t shallowest_ = 0;
  std::ptrdiff_t deepest_ = 0;
  const char* first_frame_ = nullptr;
};

// Status a run is ended with once the watch has seen a fault.
inline constexpr int kFaultStatus = 99;

// How a finished run ended, from its trace: empty when it ended as it may.
[[nodiscard]] std::string CheckEnding(int status, const std::vector<std::string>& events);

// The saved game left on disk: none, or exactly what the game writes. Empty when so.
[[nodiscard]] std::string CheckSavedGame(const std::string& bytes);

}  // namespace kelvara::soak
