// The computer's turn: evaluation of every Empty cell, the choice by captures, weights and
// chance, the cursor path, the placement and its flips, and the hand-over.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game.h"

namespace kelvara {

struct CaptureEntry {
  int16_t column = 0;
  int16_t row = 0;
  int16_t count = 0;
};

struct CandidateEntry {
  int16_t column = 0;
  int16_t row = 0;
  int16_t weight = 0;
};

// Lower than every weight a cell can have, so that some candidate always reaches the best.
inline constexpr int16_t kNoWeight = -30;

// The computer's reasoning for one turn, before the random pick.
struct ComputerEvaluation {
  std::vector<CaptureEntry> capture_table;  // by CellIndex - 1, all 322 cells
  int16_t max_captures = 0;
  std::vector<CandidateEntry> candidate_list;
  int16_t best_weight = kNoWeight;
  std::vector<CandidateEntry> best_list;
};

// Reads the board and the weights; draws nothing. best_list is empty when max_captures is 0.
[[nodiscard]] ComputerEvaluation EvaluateComputerMoves(const Board& board,
                                                       const SquareWeights& weights);

// Returns kPlayerTurn, kPlayerPass, kComputerPass or kGameOver.
[[nodiscard]] State ComputerTurn(Game& game);

}  // namespace kelvara
