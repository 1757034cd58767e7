// TakeSnapshot runs inside the player's placement, between the cell check and the first tile
// drawn, so reading the 322 probe pixels into letters must be immediate.
#include <benchmark/benchmark.h>

#include "board/layouts.h"
#include "board/snapshot.h"
#include "support/board_picture.h"

namespace kelvara {
namespace {

void BM_TakeSnapshot(benchmark::State& state) {
  test::BoardFixture fixture;
  int16_t side_pair_count = 0;
  ScatterBlockedCells(fixture.board(), fixture.machine.random);
  DrawLayout(fixture.board(), fixture.machine.random, 4, side_pair_count);
  BoardSnapshot snapshot;
  for (auto _ : state) {
    TakeSnapshot(fixture.board(), snapshot);
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_TakeSnapshot);

}  // namespace
}  // namespace kelvara
