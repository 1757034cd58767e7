// Boards drawn on a screen from a picture: one letter per cell, as in the snapshot
// ("W" White, "R" Red, "B" or "." Empty, "L" or "#" Blocked), 14 text rows of 23 letters, row 1
// first. A rules test then reads like the position it checks.
#pragma once

#include <memory>
#include <string_view>

#include "host/host.h"
#include "shell/game.h"

namespace kelvara::test {

// A Host that never waits: time stands still, no input, no mouse. For tests that only draw.
class StillHost : public Host {
 public:
  void Attach(Machine&) override {}
  uint32_t TickCount() override { return ticks_; }
  double TickTime() override { return ticks_; }
  int TimeOfDaySeconds() override { return 12 * 3600; }
  int MouseButtons() override { return 0; }
  void WaitForTick() override { ++ticks_; }
  void WaitForInput() override { throw ProgramEnd{0}; }

 private:
  uint32_t ticks_ = 0;
};

// A machine with a constructed board (tiles built, empty grid drawn) and a Game over it.
struct BoardFixture {
  BoardFixture();
  StillHost host;
  Machine machine;
  Game game;
  Board& board() { return game.board; }

  // Draws the picture over the empty grid with PlaceTile.
  void Draw(std::string_view picture);
};

}  // namespace kelvara::test
