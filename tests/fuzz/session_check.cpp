#include "fuzz/session_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "commands/saved_game.h"
#include "device/machine.h"
#include "game/game.h"
#include "host/headless/headless_host.h"
#include "shell/state_loop.h"

namespace kelvara::fuzz {
namespace {

// The game's letters (either case), its answers and the keys a player reaches for.
constexpr std::array<std::string_view, 48> kKeys = {
    "h",    "t",     "y",     "n",     "v",      "l",      "s",    "q",         "o",    "b",
    "x",    "H",     "T",     "Y",     "N",      "V",      "L",    "S",         "Q",    "O",
    "B",    "space", "enter", "esc",   "up",     "down",   "left", "right",     "home", "end",
    "pgup", "pgdn",  "ins",   "del",   "f1",     "f10",    "tab",  "backspace", "1",    "a",
    "z",    "?",     "alt+x", "alt+q", "ctrl+c", "ctrl+s", "#",    "%"};

constexpr int kColumns = 23;
constexpr int kRows = 14;

// Where a player clicks a cell: inside its tile, away from the grid lines.
int CellX(int column) { return 30 + 25 * (column - 1) + 10; }
// The last cell, column 23 and row 14, gives x 590 and y 172.
int CellY(int row) { return 25 + 11 * (row - 1) + 4; }

// A run stops when it has gone on far longer than any game: a hang is a fault too. The waits on
// the clock are counted, not the ticks: a stamp moves the clock on at once.
constexpr long kClockWaitBudget = 1'000'000;
// Counted apart from ticks, to end a run that keeps waiting for input while the tick count stays
// under its own budget.
constexpr int kInputWaitBudget = 100'000;
// Must differ from the statuses the program itself ends with, or CheckSession could not tell them
// apart.
constexpr int kOverBudget = 98;

class BudgetedHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void WaitForTick() override {
    if (++clock_waits_ > kClockWaitBudget) throw ProgramEnd{kOverBudget};
    HeadlessHost::WaitForTick();
  }
  void WaitForTime(double tick_time) override {
    if (++clock_waits_ > kClockWaitBudget) throw ProgramEnd{kOverBudget};
    HeadlessHost::WaitForTime(tick_time);
  }
  void WaitForInput() override {
    if (++input_waits_ > kInputWaitBudget) throw ProgramEnd{kOverBudget};
    HeadlessHost::WaitForInput();
  }

 private:
  int input_waits_ = 0;
  long clock_waits_ = 0;
};

}  // namespace

std::string SessionScript(std::string_view bytes) {
  std::string script;
  // The moment of the last stamp: each one comes at it or later.
  uint64_t stamp = 0;
  bool stamped = false;
  // Each byte's top three bits say what it is; a click, a move or a stamp takes the next
  // byte too.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    const bool after_a_stamp = std::exchange(stamped, false);
    const int what = byte >> 5;
    const int value = byte & 31;
    const auto next = [&] {
      return at + 1 < bytes.size() ? static_cast<uint8_t>(bytes[++at]) : uint8_t{0};
    };
    if (what <= 2) {
      script += "key " + std::string(kKeys[byte % kKeys.size()]) + "\n";
    } else if (what <= 4) {
      const int cell = next() + 256 * (value & 1);
      script += "click " + std::to_string(CellX(1 + cell % kColumns)) + " " +
                std::to_string(CellY(1 + cell / kColumns % kRows)) +
                (value >= 24 ? " right\n" : "\n");
    } else if (what == 5) {
      const int cell = next();
      script += "move " + std::to_string(CellX(1 + cell % kColumns)) + " " +
                std::to_string(CellY(1 + cell / kColumns % kRows)) + "\n";
    } else if (what == 6 && value >= 28) {
      const std::string key(kKeys[next() % kKeys.size()]);
      const int later = next();
      stamp += static_cast<uint64_t>(later) * 3;
      if (value == 31 && later == 255) stamp = kLastStampTick;
      stamp = std::min<uint64_t>(stamp, kLastStampTick);
      const std::string tick = std::to_string(stamp);
      if (value == 28 || stamp == kLastStampTick) {
        script += "at " + tick + ":" + std::to_string(later % 4) + " key " + key + "\n";
      } else if (value == 29 || !after_a_stamp) {
        script += "at " + tick + "." + std::to_string(later % 1000) + " key " + key + "\n";
      } else {
        script += "and key " + key + "\n";
      }
      stamped = true;
    } else if (what == 6) {
      script += "wait " + std::to_string(value * value) + "\n";
    } else {
      script += "click " + std::to_string(next() * 5 / 2) + " " + std::to_string(value * 6) +
                (value % 2 == 1 ? " right\n" : "\n");
    }
  }
  return script;
}

std::string CheckSession(std::string_view bytes) {
  const std::filesystem::path saved_game{std::string(kSavedGameName)};
  std::error_code ignored;
  // A file from an earlier session would be loaded by this one, or taken for its save.
  std::filesystem::remove(saved_game, ignored);
  HeadlessOptions options;
  options.script = ScriptReader(SessionScript(bytes));
  options.keep_trace = false;
  int status = -1;
  {
    BudgetedHost host(std::move(options));
    Machine machine(host);
    Game game(machine);
    status = RunProgram(game);
  }
  if (status == kOverBudget) return "the session went on past its budget";
  if (status != 0) return "the session ended with status " + std::to_string(status);
  // symlink_status does not follow a link, so even one that leads nowhere counts as a file left
  // behind.
  if (std::filesystem::exists(std::filesystem::symlink_status(saved_game))) {
    std::ifstream file(saved_game, std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (saved.size() != 373 || !ParseSavedGame(saved)) return "a saved game that does not load";
  }
  return {};
}

}  // namespace kelvara::fuzz
