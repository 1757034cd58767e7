// One whole game on the headless host in virtual time: title, coin toss, every turn of both
// sides with their animations and banners, the result, the farewell screen. A wait on the
// tick clock advances virtual time at once, so the game that takes about half an hour at the
// table should run in milliseconds.
#include <benchmark/benchmark.h>

#include "device/host.h"
#include "support/flow_run.h"

namespace kelvara {
namespace {

void BM_WholeGame(benchmark::State& state) {
  const bool mouse = state.range(0) != 0;
  test::AutoGame run;
  for (auto _ : state) {
    run = test::PlayAutoGame(mouse);
    benchmark::DoNotOptimize(run);
  }
  if (run.status != 0) state.SkipWithError("the game did not end at the farewell screen");
  state.counters["player_moves"] = run.moves;
  state.counters["virtual_minutes"] = run.ticks * kSecondsPerTick / 60.0;
}
BENCHMARK(BM_WholeGame)->Arg(1)->Arg(0)->ArgName("mouse")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvara
