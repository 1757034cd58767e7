// One whole game on the headless host in virtual time: title, coin toss, every turn of both
// sides with their animations and banners, the result, the farewell screen. A wait on the
// tick clock advances virtual time at once, so the game that takes about half an hour at the
// table should run in milliseconds.
#include <benchmark/benchmark.h>

#include "device/machine.h"
#include "host/headless/headless_host.h"
#include "shell/state_loop.h"
#include "support/auto_player.h"

namespace kelvara {
namespace {

struct GameRun {
  int status = -1;
  int moves = 0;
  uint32_t ticks = 0;
};

GameRun PlayWholeGame(bool mouse) {
  HeadlessOptions options;
  options.mouse = mouse;
  options.script = ScriptReader("key h\nkey n\nkey x\n");
  HeadlessHost host(std::move(options));
  Machine machine(host);
  Game game(machine);
  test::AutoPlayer player;
  host.SetInputWaitHook([&] { player(game); });
  GameRun run;
  run.status = RunProgram(game);
  run.moves = player.moves;
  run.ticks = host.TickCount();
  return run;
}

void BM_WholeGame(benchmark::State& state) {
  const bool mouse = state.range(0) != 0;
  GameRun run;
  for (auto _ : state) {
    run = PlayWholeGame(mouse);
    benchmark::DoNotOptimize(run);
  }
  if (run.status != 0) state.SkipWithError("the game did not end at the farewell screen");
  state.counters["player_moves"] = run.moves;
  state.counters["virtual_minutes"] = run.ticks * kSecondsPerTick / 60.0;
}
BENCHMARK(BM_WholeGame)->Arg(1)->Arg(0)->ArgName("mouse")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvara
