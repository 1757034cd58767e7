// The shared state of a run: the machine, the board on its screen and the flags that carry the
// turn cycle from one state to the next. The states are
// functions that take the Game and return the next State; one loop runs them (state_loop.h),
// so a session of any length runs in constant stack.
#pragma once

#include <array>
#include <cstdint>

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

// SquareWeights[CellIndex], index 0 unused.
using SquareWeights = std::array<int16_t, kCells + 1>;

struct Game {
  explicit Game(Machine& machine) : machine(machine), board(machine.screen) {}
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  Machine& machine;
  Board board;

  // Set at program start and by the sound toggle; read by every sound of the game.
  int16_t SoundOn = 0;
  // The driver's button count, set at program start; read to choose pointer or key cursor.
  int16_t MousePresent = 0;
  // The layout, 1..kLayoutCount (board/layouts.h), set by game start and a load; read by the
  // weights and a load's black areas.
  int16_t BoardNumber = 0;
  // Counted by the layout, cleared by a new game; read by the layout for its side-pair groups.
  int16_t SidePairCount = 0;

  // Set by game start and the availability check; read by the turn change and the passes.
  int16_t PlayerCanMove = 0;
  // Set by the computer's pass, cleared by its next move and game start; read by the turn change.
  int16_t ComputerPassed = 0;
  // Counted by the turn change, preset by a lost toss, cleared by a new game; 1 shows "YOUR".
  int16_t TurnBannerCount = 0;
  // Set by the player's legal move, cleared by game start; read by the player's turn for T.
  int16_t TakeBackAllowed = 0;
  // The keyboard cursor of play without a mouse: moved by the arrow keys, reset wherever the
  // board under it was redrawn.
  KeyCursor key_cursor;

  BoardSnapshot snapshot;
  SquareWeights square_weights{};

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
  // The pointer's box while the board is shown: from the grid's left line and first row to
  // (600, 188), below the last row.
  void ConfinePointerToBoard();
  // The pointer at (x, y) and shown twice, for the player's turn: one show beyond visible
  // changes nothing, and the pointer may have been hidden more than once on the way there.
  void HandPointerToPlayer(int x, int y);
};

}  // namespace kelvara
