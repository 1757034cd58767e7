// A machine for calling one command at a time: a constructed board drawn from a picture, on
// the recording host (support/recording_host.h): keys typed from its queue whenever the game
// waits for one, time moving one tick per wait, and the trace.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "board/geometry.h"
#include "device/machine.h"
#include "game/game.h"
#include "support/board_picture.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace kelvara::test {

// The board as it looks in play: graphics mode, colours 13 on blue, the empty grid.
struct CommandFixture {
  explicit CommandFixture(int mouse_buttons = 0) : machine(host), game(machine) {
    host.mouse_buttons = mouse_buttons;
    machine.screen.SetGraphicsMode();
    machine.screen.SetColours(13, 1);
    machine.screen.ClearScreen();
    ConstructBoard(game.board);
    game.SoundOn = 1;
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

  RecordingHost host;
  Machine machine;
  Game game;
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
