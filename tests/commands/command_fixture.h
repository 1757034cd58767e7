// A machine for calling one command at a time: a constructed board drawn from a picture, keys
// typed from a queue whenever the game waits for one, time moving one tick per wait, and a
// trace of what was printed and sounded.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/geometry.h"
#include "device/machine.h"
#include "shell/core/game.h"
#include "support/board_picture.h"

namespace kelvara::test {

// Set-1 scan codes of the keys the commands are answered with.
inline Key KeyOf(char character) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kFirstScan[] = {16, 30, 44};
  if (character == ' ') return {' ', 57};
  if (character == '\r') return {13, 28};
  const char lower = (character >= 'A' && character <= 'Z') ? character - 'A' + 'a' : character;
  for (int i = 0; i < 3; ++i) {
    const std::size_t at = kRows[i].find(lower);
    if (at != std::string_view::npos) {
      return {static_cast<uint8_t>(character), static_cast<uint8_t>(kFirstScan[i] + at)};
    }
  }
  ADD_FAILURE() << "no scan code for '" << character << "'";
  return {};
}
inline constexpr Key kRightArrow{0, 77};

class ScriptHost : public Host {
 public:
  // Reported when the game waits for a key and none is left to type.
  static constexpr int kOutOfKeys = 99;

  void Attach(Machine& machine) override { machine_ = &machine; }
  uint32_t TickCount() override { return ticks_; }
  double TickTime() override { return ticks_; }
  int TimeOfDaySeconds() override { return 12 * 3600; }
  int MouseButtons() override { return mouse_buttons; }
  void WaitForTick() override {
    ++ticks_;
    if (at_tick) at_tick();
  }
  void WaitForInput() override {
    if (at_input_wait) at_input_wait();
    if (keys.empty()) throw ProgramEnd{kOutOfKeys};
    machine_->keyboard.Push(keys.front());
    keys.pop_front();
  }
  void OnPrint(int row, int column, std::string_view text) override {
    Add("print " + std::to_string(row) + " " + std::to_string(column) + " \"" + std::string(text) +
        "\"");
  }
  void OnTone(int frequency_hz, double duration_ticks) override {
    std::ostringstream line;
    line << "tone " << frequency_hz << " " << duration_ticks;
    Add(line.str());
  }
  void OnBell() override { Add("bell"); }
  void OnTune() override { Add("tune"); }

  void Type(std::string_view letters) {
    for (char letter : letters) keys.push_back(KeyOf(letter));
  }
  [[nodiscard]] int Count(std::string_view text) const {
    int count = 0;
    for (const std::string& line : trace) count += line.find(text) != std::string::npos;
    return count;
  }
  [[nodiscard]] bool Has(std::string_view text) const { return Count(text) > 0; }
  // The position of the first trace line containing the text, or -1.
  [[nodiscard]] int IndexOf(std::string_view text) const {
    for (std::size_t i = 0; i < trace.size(); ++i) {
      if (trace[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }
  [[nodiscard]] uint32_t Ticks() const { return ticks_; }

  int mouse_buttons = 0;
  std::deque<Key> keys;
  std::vector<std::string> trace;
  std::function<void()> at_input_wait;
  std::function<void()> at_tick;

 private:
  void Add(std::string line) { trace.push_back(std::move(line)); }
  Machine* machine_ = nullptr;
  uint32_t ticks_ = 0;
};

// The board as it looks in play: graphics mode, colours 13 on blue, the empty grid.
struct CommandFixture {
  explicit CommandFixture(int mouse_buttons = 0) : machine(host), game(machine) {
    host.mouse_buttons = mouse_buttons;
    machine.screen.SetGraphicsMode();
    machine.screen.SetColours(13, 1);
    machine.screen.ClearScreen();
    ConstructBoard(game.board);
    game.SoundOn = 1;
    game.command_table = {};
    if (mouse_buttons > 0) {
      game.MousePresent = machine.mouse.Reset();
      machine.mouse.MouseShow();
    }
    game.BoardNumber = 5;
  }

  // 14 rows of 23 letters ("W", "R", "." Empty, "#" Blocked); spaces ignored.
  void Draw(std::string_view picture) { DrawPicture(game.board, picture); }
  [[nodiscard]] std::string Picture() const { return PictureOf(game.board); }
  // The screen's attributes from row y_from to row y_to.
  [[nodiscard]] std::vector<uint8_t> Pixels(int y_from = 0, int y_to = kScreenHeight - 1) const {
    const uint8_t* pixels = machine.screen.Pixels();
    return {pixels + y_from * kScreenWidth, pixels + (y_to + 1) * kScreenWidth};
  }

  ScriptHost host;
  Machine machine;
  Game game;
};

// Runs the test in a fresh directory of its own, since the saved game lives in the current one.
class InTempDirectory {
 public:
  InTempDirectory() : previous_(std::filesystem::current_path()) {
    std::string name =
        (std::filesystem::temp_directory_path() / "kelvara-commands-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    path_ = name;
    std::filesystem::current_path(path_);
  }
  ~InTempDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  InTempDirectory(const InTempDirectory&) = delete;
  InTempDirectory& operator=(const InTempDirectory&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Where two screens first differ, as "(x, y): a / b", or "" when they are the same.
inline std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return "sizes differ";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return "(" + std::to_string(i % kScreenWidth) + ", " + std::to_string(i / kScreenWidth) +
             "): " + std::to_string(a[i]) + " / " + std::to_string(b[i]);
    }
  }
  return "";
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kelvara::test
