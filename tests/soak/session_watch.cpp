/*
 * Checks a running game from the outside, by pixels, screen text and stack depth, and judges a
 * finished run by its trace and saved bytes. At an input wait the stack is measured first, then
 * the board is counted and compared with the printed score. A fault is kept as text in the watch
 * and ends the run by an exception. The two free functions at the end need no watch and return an
 * empty string when nothing is wrong.
 */
#include "soak/session_watch.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "board/layouts.h"
#include "device/host.h"
#include "support/screen_text.h"

namespace kelvara::soak {

namespace {

using test::ReadText;
using test::ShowsText;

constexpr int kColumns = 23;
constexpr int kRows = 14;
// A state loop that ran in constant stack moves between a handful of waits, a few kilobytes
// apart; states that called one another would sink deeper with every turn.
constexpr std::ptrdiff_t kStackAllowance = 64 * 1024;

// The probe pixel of a cell, as a player would measure it on the screen.
constexpr int ProbeX(int column) { return 30 + 25 * (column - 1) + 1; }
// One pixel inside the cell's upper left edges, so the grid line itself is not read: cell (1, 1)
// is probed at (31, 26), cell (23, 14) at (581, 169).
constexpr int ProbeY(int row) { return 25 + 11 * (row - 1) + 1; }

// The cells a panel that the game puts over the board on purpose hides while it waits.
struct Covered {
  // The defaults form an empty range, last before first, so Hides() is false for every cell.
  int first_column = 0;
  int last_column = -1;
  int first_row = 0;
  int last_row = -1;
  [[nodiscard]] bool Any() const { return last_column >= first_column; }
  [[nodiscard]] bool Hides(int column, int row) const {
    return column >= first_column && column <= last_column && row >= first_row && row <= last_row;
  }
};

Covered PanelOver(const Screen& screen) {
  if (ShowsText(screen, 6, 32, " KEY OPTION MENU ")) return {2, 22, 2, 13};
  if (ShowsText(screen, 13, 31, "ANOTHER GAME (Y/N) ?")) return {9, 16, 7, 9};
  return {};
}

std::string ExpectedScoreLine(int red, int white) {
  std::string line =
      " YOU: " + std::to_string(red) + "     COMPUTER: " + std::to_string(white) + " ";
  // Padded to the 28 characters CheckBoard reads. Two pieces each give 24 characters and four
  // blanks; two three-digit counts fill all 28.
  line.resize(28, ' ');
  return line;
}

}  // namespace

void SessionWatch::Report(const std::string& fault) {
  // Later faults are dropped, so a board fault cannot replace a stack fault from the same wait.
  if (!fault_.empty()) return;
  std::ostringstream out;
  out << "at input wait " << waits_ << ": " << fault;
  fault_ = out.str();
}

void SessionWatch::AtInputWait(Game& game) {
  ++waits_;
  CheckStack();
  if (game.machine.screen.Mode() == ScreenMode::kGraphics && game.board.ColumnX[1] != 0) {
    CheckBoard(game);
  }
  if (!fault_.empty()) throw ProgramEnd{kFaultStatus};
}

void SessionWatch::CheckStack() {
  // The frame itself, not a local: under AddressSanitizer locals may live on a heap stack.
  const char* frame = static_cast<const char*>(__builtin_frame_address(0));
  if (first_frame_ == nullptr) first_frame_ = frame;
  // Relative to the first wait, whose depth is 0, which is why both extremes can start at 0.
  // Depths of -2000 and 3000 make a spread of 5000.
  const std::ptrdiff_t depth = first_frame_ - frame;
  shallowest_ = std::min(shallowest_, depth);
  deepest_ = std::max(deepest_, depth);
  if (StackSpread() > kStackAllowance) {
    Report("the stack has moved " + std::to_string(StackSpread()) + " bytes between input waits");
  }
}

void SessionWatch::CheckBoard(const Game& game) {
  const Screen& screen = game.machine.screen;
  const Covered panel = PanelOver(screen);
  int red = 0;
  int white = 0;
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      if (panel.Hides(column, row)) continue;
      const int colour = screen.ReadPixel(ProbeX(column), ProbeY(row));
      if (colour == 4) ++red;
      if (colour == 15) ++white;
      if (colour != 9 && colour != 4 && colour != 15 && colour != 0) {
        std::ostringstream out;
        out << "cell (" << column << ", " << row << ") reads colour " << colour;
        Report(out.str());
        return;
      }
    }
  }
  // Hidden cells were not counted, so the totals would fall short of the score line; the visible
  // cells have still had their colours checked.
  if (panel.Any()) return;
  const std::string score = ReadText(screen, 2, 5, 28);
  if (score == std::string(28, ' ')) return;  // no score line yet in this game
  ++scores_checked_;
  if (score != ExpectedScoreLine(red, white)) {
    Report("the score line reads \"" + score + "\" with " + std::to_string(red) + " red and " +
           std::to_string(white) + " white pieces on the board");
  }
}

std::string CheckEnding(int status, const std::vector<std::string>& events) {
  if (status != 0) return "the program ended with status " + std::to_string(status);
  const std::size_t count = events.size();
  if (count < 2 || events[count - 1] != "exit 0") return "the trace does not end with exit 0";
  // A script that runs out may stop the game anywhere, so no farewell is asked for.
  if (events[count - 2] == "end of script") return {};
  const auto thanks =
      std::find(events.rbegin(), events.rend(), "print 4 2 \"Thanks for playing Kelvara...\"");
  if (thanks == events.rend()) return "the program ended without the farewell screen";
  // The search ran backwards, so base() is the event just after the last farewell, and earlier
  // events don't count below.
  const auto after = thanks.base();
  const bool pressed =
      std::find(after, events.end(), "print 23 10 \" < Press Any Key For Dos >\"") != events.end();
  const bool text_mode = std::find(after, events.end(), "mode text") != events.end();
  const bool played_on = std::any_of(after, events.end(), [](const std::string& event) {
    // The blank after the 2 matters: it matches row 2, where the score line stands, but not the
    // "print 23 10" prompt.
    return event == "mode graphics" || event.rfind("print 2 ", 0) == 0;
  });
  if (!pressed || !text_mode || played_on) {
    return "the program did not end through the whole farewell screen";
  }
  return {};
}

std::string CheckSavedGame(const std::string& bytes) {
  if (bytes.empty()) return {};
  constexpr std::size_t kLine = kRows + 2;
  // 23 lines of 16 bytes and a last one of 5 make 373. Checking this first keeps the slices and
  // indexes below in range.
  if (bytes.size() != kColumns * kLine + 5) {
    return "the saved game has " + std::to_string(bytes.size()) + " bytes";
  }
  for (int column = 0; column < kColumns; ++column) {
    // One line holds one board column, its 14 rows as letters and then CR LF; the third starts at
    // byte 32.
    const std::string_view line = std::string_view(bytes).substr(column * kLine, kLine);
    const bool letters = line.substr(0, kRows).find_first_not_of("WRBL") == std::string_view::npos;
    if (!letters || line.substr(kRows) != "\r\n") {
      return "line " + std::to_string(column + 1) + " of the saved game is \"" + std::string(line) +
             "\"";
    }
  }
  const std::string_view last = std::string_view(bytes).substr(kColumns * kLine);
  if (last[0] != ' ' || last[1] < '1' || last[1] > '0' + kLayoutCount ||
      last.substr(2) != " \r\n") {
    return "the layout line of the saved game is \"" + std::string(last) + "\"";
  }
  return {};
}

}  // namespace kelvara::soak
