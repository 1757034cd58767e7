// One state of the game run on a drawn position, with a small scripted world around it: keys
// and clicks handed over when the game waits for input (or a number of ticks after the one
// before, to type into an animation), virtual time, and a trace of what was printed and played.
// For positions that whole games reach only by a long way round.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/geometry.h"
#include "commands/command_keys.h"
#include "device/host.h"
#include "device/machine.h"
#include "shell/core/game.h"
#include "support/board_picture.h"

namespace kelvara::test {

// What a scripted world throws when the game waits for input and none is left.
inline constexpr int kInputUsedUp = 99;

struct Input {
  bool click = false;
  Key key;
  int x = 0;
  int y = 0;
  int button = 0;
  // 0: handed over when the game next waits for input. Otherwise typed this many ticks after
  // the input before it, whatever the game is doing then.
  uint32_t after_ticks = 0;
};

// Set-1 scan codes of the letters on a US keyboard.
inline uint8_t LetterScan(char letter) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t kFirst[] = {16, 30, 44};
  const char lower = static_cast<char>(letter | 0x20);
  for (int i = 0; i < 3; ++i) {
    const size_t at = kRows[i].find(lower);
    if (at != std::string_view::npos) return static_cast<uint8_t>(kFirst[i] + at);
  }
  return 0;
}

inline Input Letter(char letter, uint32_t after_ticks = 0) {
  return {false, {static_cast<uint8_t>(letter), LetterScan(letter)}, 0, 0, 0, after_ticks};
}
inline Input Space() { return {false, {32, 57}}; }
inline Input Arrow(uint8_t scan) { return {false, {0, scan}}; }
inline constexpr uint8_t kUp = 72, kLeft = 75, kRight = 77, kDown = 80;
inline Input Click(int x, int y, int button = 0, uint32_t after_ticks = 0) {
  return {true, {}, x, y, button, after_ticks};
}

class ScriptedHost : public Host {
 public:
  void Attach(Machine& machine) override { machine_ = &machine; }
  uint32_t TickCount() override { return ticks_; }
  double TickTime() override { return ticks_; }
  int TimeOfDaySeconds() override {
    return (12 * 3600 + static_cast<int>(std::floor(ticks_ * kSecondsPerTick))) % 86400;
  }
  int MouseButtons() override { return mouse_buttons; }
  void WaitForTick() override {
    ++ticks_;
    if (at_tick) at_tick();
    if (!inputs.empty() && inputs.front().after_ticks > 0 &&
        ticks_ >= last_input_ + inputs.front().after_ticks) {
      Deliver();
    }
  }
  void WaitForInput() override {
    if (at_input_wait) at_input_wait();
    if (inputs.empty()) throw ProgramEnd{kInputUsedUp};
    if (inputs.front().after_ticks > 0) {
      ticks_ = std::max(ticks_, last_input_ + inputs.front().after_ticks);
    }
    Deliver();
  }
  void OnPrint(int row, int column, std::string_view text) override {
    Record("print " + std::to_string(row) + " " + std::to_string(column) + " \"" +
           std::string(text) + "\"");
  }
  void OnTone(int frequency_hz, double duration_ticks) override {
    char text[48];
    std::snprintf(text, sizeof text, "tone %d %g", frequency_hz, duration_ticks);
    Record(text);
  }
  void OnBell() override { Record("bell"); }
  void OnTune() override { Record("tune"); }

  [[nodiscard]] uint32_t Ticks() const { return ticks_; }
  // How many trace lines contain the text.
  [[nodiscard]] int Count(std::string_view text) const {
    int count = 0;
    for (const std::string& line : trace) count += line.find(text) != std::string::npos;
    return count;
  }
  [[nodiscard]] bool Has(std::string_view text) const { return Count(text) > 0; }
  // The trace lines that start with the prefix, in order.
  [[nodiscard]] std::vector<std::string> Lines(std::string_view prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : trace) {
      if (line.starts_with(prefix)) lines.push_back(line);
    }
    return lines;
  }
  // The tick of the first trace line that starts with the prefix; UINT32_MAX when none does.
  [[nodiscard]] uint32_t TickOf(std::string_view prefix) const {
    for (size_t i = 0; i < trace.size(); ++i) {
      if (trace[i].starts_with(prefix)) return trace_ticks[i];
    }
    return UINT32_MAX;
  }

  int mouse_buttons = 0;
  std::deque<Input> inputs;
  std::vector<std::string> trace;
  std::vector<uint32_t> trace_ticks;
  std::function<void()> at_tick;
  std::function<void()> at_input_wait;

 private:
  void Record(std::string line) {
    trace.push_back(std::move(line));
    trace_ticks.push_back(ticks_);
  }
  void Deliver() {
    const Input input = inputs.front();
    inputs.pop_front();
    last_input_ = ticks_;
    if (input.click) {
      machine_->mouse.MoveTo(input.x, input.y);
      machine_->mouse.Press(input.button);
    } else {
      machine_->keyboard.Push(input.key);
    }
  }

  Machine* machine_ = nullptr;
  uint32_t ticks_ = 0;
  uint32_t last_input_ = 0;
};

// A game in play on a constructed board: graphics mode in the colours of play, the score frame
// and hint left out, sound on, the command table in place. With a mouse, the pointer is as game
// start leaves it: confined to the board and shown on the top-left cell.
struct StateFixture {
  explicit StateFixture(bool mouse = false) : machine(host), game(machine) {
    host.mouse_buttons = mouse ? 2 : 0;
    machine.screen.SetGraphicsMode();
    machine.screen.SetColours(13, 1);
    machine.screen.ClearScreen();
    game.SoundOn = 1;
    game.MousePresent = machine.mouse.Reset();
    ConstructBoard(game.board);
    game.command_table = MakeCommandTable();
    game.PlayerCanMove = 1;
    if (game.MousePresent) {
      machine.mouse.MouseSetLimits(29, 25, 600, 188);
      machine.mouse.MouseSetPosition(30, 25);
      machine.mouse.MouseShow();
    }
    host.trace.clear();
    host.trace_ticks.clear();
  }

  // Letters as in the snapshot: "W", "R", "." or "B" Empty, "#" or "L" Blocked; spaces and
  // blank lines are ignored. 14 rows of 23.
  void Draw(std::string_view picture) { DrawPicture(game.board, picture); }
  // The board read back, in the same letters ("." Empty, "#" Blocked), one line per row.
  [[nodiscard]] std::string Picture() const { return PictureOf(game.board); }

  // Runs the state; a world that runs out of input ends it with kEnd.
  State Run(State (*state)(Game&)) {
    try {
      return state(game);
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, kInputUsedUp);
      return State::kEnd;
    }
  }

  // The centre of a cell, where a click lands inside it.
  [[nodiscard]] int CentreX(int column) const { return game.board.ColumnX[column] + 12; }
  [[nodiscard]] int CentreY(int row) const { return game.board.RowY[row] + 5; }
  // Whether the cell shows the flash of a piece being turned (its probe still reads Empty).
  [[nodiscard]] bool ShowsFlash(int column, int row) const {
    const Board& board = game.board;
    return ReadCell(board, column, row) == CellState::kEmpty &&
           machine.screen.ReadPixel(board.ColumnX[column] + 13, board.RowY[row] + 5) == 15;
  }

  ScriptedHost host;
  Machine machine;
  Game game;
};

// Normalises a picture written with indentation to the form Picture() gives.
inline std::string Rows(std::string_view picture) { return Normalised(picture); }

}  // namespace kelvara::test
