// The computer's whole evaluation of a mid-game board: a capture scan from every Empty cell,
// then the choice by captures and weights. Every step is one pixel look-up, so the whole board
// should take a few microseconds.
#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

#include "board/layouts.h"
#include "rules/capture_scan.h"
#include "rules/computer_turn.h"
#include "rules/square_weights.h"
#include "support/board_picture.h"

namespace kelvara {
namespace {

// Plays random capturing moves from a layout, flipping the runs, until about half the
// board is taken, always the same way.
void PlayToMidGame(test::BoardFixture& fixture) {
  Board& board = fixture.board();
  fixture.machine.random.SetState(0x3A5C11);
  int16_t side_pair_count = 0;
  ScatterBlockedCells(board, fixture.machine.random);
  DrawLayout(board, fixture.machine.random, 5, side_pair_count);
  std::mt19937 chooser(5);
  Mover mover = CellState::kRed;
  for (int move = 0; move < 70; ++move) {
    std::vector<std::pair<int, int>> legal;
    for (int column = 1; column <= kColumns; ++column) {
      for (int row = 1; row <= kRows; ++row) {
        if (ReadCell(board, column, row) == CellState::kEmpty &&
            CaptureScan(board, column, row, mover).total > 0) {
          legal.emplace_back(column, row);
        }
      }
    }
    if (!legal.empty()) {
      const auto [column, row] = legal[chooser() % legal.size()];
      const Tile piece = mover == CellState::kRed ? Tile::kRedPiece : Tile::kWhitePiece;
      const CaptureCounts counts = CaptureScan(board, column, row, mover);
      PlaceTile(board, piece, column, row);
      for (int d = 0; d < 8; ++d) {
        for (int k = 1; k <= counts.counts[d]; ++k) {
          PlaceTile(board, piece, column + k * kDirectionSteps[d].column_step,
                    row + k * kDirectionSteps[d].row_step);
        }
      }
    }
    mover = mover == CellState::kRed ? CellState::kWhite : CellState::kRed;
  }
}

int CountCells(const Board& board, CellState state) {
  int count = 0;
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) count += ReadCell(board, column, row) == state;
  }
  return count;
}

void BM_CaptureScanEveryEmptyCell(benchmark::State& state) {
  test::BoardFixture fixture;
  PlayToMidGame(fixture);
  const Board& board = fixture.board();
  for (auto _ : state) {
    int total = 0;
    for (int column = 1; column <= kColumns; ++column) {
      for (int row = 1; row <= kRows; ++row) {
        if (ReadCell(board, column, row) != CellState::kEmpty) continue;
        total += CaptureScan(board, column, row, CellState::kWhite).total;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  const int empty = CountCells(board, CellState::kEmpty);
  state.SetItemsProcessed(state.iterations() * empty);  // cells scanned
  state.counters["empty"] = empty;
  state.counters["pieces"] =
      CountCells(board, CellState::kRed) + CountCells(board, CellState::kWhite);
}
BENCHMARK(BM_CaptureScanEveryEmptyCell);

// EvaluateComputerMoves itself: the scans above, the capture table, the candidates and the
// best list, as the computer's turn runs it.
void BM_EvaluateComputerMoves(benchmark::State& state) {
  test::BoardFixture fixture;
  PlayToMidGame(fixture);
  SquareWeights weights{};
  ComputeSquareWeights(fixture.board(), 5, weights);
  for (auto _ : state) {
    ComputerEvaluation evaluation = EvaluateComputerMoves(fixture.board(), weights);
    benchmark::DoNotOptimize(evaluation);
  }
  const int empty = CountCells(fixture.board(), CellState::kEmpty);
  state.counters["empty"] = empty;
}
BENCHMARK(BM_EvaluateComputerMoves);

}  // namespace
}  // namespace kelvara
