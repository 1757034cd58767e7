// The shared state of a run: the machine, the board on its screen, the flags that carry the
// turn cycle from one state to the next, and the table of command keys. The states are
// functions that take the Game and return the next State; one loop runs them (state_loop.h),
// so a session of any length runs in constant stack.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "board/geometry.h"
#include "board/snapshot.h"
#include "device/machine.h"

namespace kelvara {

enum class State {
  kBoardConstruction,
  kGameStart,
  kPlayerTurn,
  kComputerTurn,
  kPlayerPass,
  kComputerPass,
  kGameOver,
  kNewGame,
  kFarewell,
  kEnd,
};

// The keyboard cursor of play without a mouse.
struct KeyCursor {
  int16_t column = 1;
  int16_t row = 1;
  bool box_drawn = false;
  int16_t colour_under_box = 0;

  void Reset() {
    column = 1;
    row = 1;
    box_drawn = false;
  }
};

struct Game;

// A command key of the player's turn. A command that stays in the turn (T, O, B, S) returns
// nothing; one that leaves it (N, V, L, Q) returns the state that follows.
using CommandFunction = std::optional<State> (*)(Game& game);

struct CommandEntry {
  int16_t scan = 0;
  char upper = 0;
  char lower = 0;
  CommandFunction run = nullptr;
};

inline constexpr int kCommandCount = 8;
// In the order the player's turn tests them: T, O, B, N, V, L, Q, S.
using CommandTable = std::array<CommandEntry, kCommandCount>;

// SquareWeights[CellIndex], index 0 unused.
using SquareWeights = std::array<int16_t, kCells + 1>;

struct Game {
  explicit Game(Machine& machine) : machine(machine), board(machine.screen) {}
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  Machine& machine;
  Board board;

  int16_t SoundOn = 0;
  int16_t MousePresent = 0;
  int16_t BoardNumber = 0;
  int16_t SidePairCount = 0;

  int16_t PlayerCanMove = 0;
  int16_t ComputerPassed = 0;
  int16_t TurnBannerCount = 0;
  int16_t TakeBackAllowed = 0;
  KeyCursor key_cursor;

  BoardSnapshot snapshot;
  SquareWeights square_weights{};
  CommandTable command_table{};

  // Sounds made only while SoundOn: the standing sounds of the flips and refusals, and any
  // tone of the game's own.
  void Tone(int frequency_hz, double duration_ticks);
  void BeepIfSound();
  void FlipTone() { Tone(300, 0.3); }
  void SettleTone() { Tone(200, 0.2); }

  // Print at (row, column) with a line end, in the current colour.
  void PrintAt(int row, int column, std::string_view text);
  // Mouse operations made only while MousePresent.
  void MouseHideIfPresent();
  void MouseShowIfPresent();
};

}  // namespace kelvara
