// Seeking in the replay of a whole game (235 placements, both sides'): each seek plays the
// recording again from its start on the replay clock, at once and silently, to the moment of
// the placement asked for, as the window and the page do. Every placement is sought in turn,
// forward and then back; the time is per seek, the longest the last placement's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/machine.h"
#include "game/game.h"
#include "host/seek.h"
#include "shell/state_loop.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

const Recording& WholeGame() {
  static const Recording recording = ReadRecording(test::AutoGameRecording(true));
  return recording;
}

int Placements() {
  static const int placements =
      static_cast<int>(IndexPlacements(WholeGame(), &RunProgramOnce, {}).placements.size());
  return placements;
}

// One seek to each placement, 0..M and back to 0.
void BM_SeekToEveryPlacement(benchmark::State& state) {
  const int m = Placements();
  std::vector<int> order;
  for (int k = 0; k <= m; ++k) order.push_back(k);
  for (int k = m; k >= 0; --k) order.push_back(k);
  std::size_t next = 0;
  for (auto _ : state) {
    ReplayRun host(WholeGame(), order[next]);
    RunProgramOnce(host, {});
    if (!host.Stopped()) state.SkipWithError("a seek did not land");
    next = (next + 1) % order.size();
  }
  state.counters["placements"] = m;
}
BENCHMARK(BM_SeekToEveryPlacement)->Unit(benchmark::kMillisecond);

// The dearest seek: to the last placement, the whole game played again.
void BM_SeekToTheLastPlacement(benchmark::State& state) {
  const int m = Placements();
  for (auto _ : state) {
    ReplayRun host(WholeGame(), m);
    RunProgramOnce(host, {});
    if (!host.Stopped()) state.SkipWithError("the seek did not land");
  }
}
BENCHMARK(BM_SeekToTheLastPlacement)->Unit(benchmark::kMillisecond);

// The index a replay makes once at its start: the whole game, to its end.
void BM_IndexPlacements(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(IndexPlacements(WholeGame(), &RunProgramOnce, {}));
}
BENCHMARK(BM_IndexPlacements)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvara
