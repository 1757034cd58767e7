// How long the board takes to read: one ReadPixel for each of the 322 probe pixels, as every
// scan of the rules does.
#include <benchmark/benchmark.h>

#include <array>

#include "device/screen.h"

namespace kelvara {
namespace {

struct Probe {
  int x;
  int y;
};

std::array<Probe, 322> ProbePixels() {
  std::array<Probe, 322> probes{};
  int index = 0;
  for (int column = 1; column <= 23; ++column) {
    for (int row = 1; row <= 14; ++row) {
      probes[index++] = {31 + 25 * (column - 1), 26 + 11 * (row - 1)};
    }
  }
  return probes;
}

void BM_ReadPixelOverProbes(benchmark::State& state) {
  Screen screen;
  const auto probes = ProbePixels();
  for (std::size_t i = 0; i < probes.size(); ++i) {
    screen.FillBox(probes[i].x, probes[i].y, probes[i].x, probes[i].y, static_cast<int>(i % 16));
  }
  for (auto _ : state) {
    int sum = 0;
    for (const Probe& probe : probes) sum += screen.ReadPixel(probe.x, probe.y);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(probes.size()));
}
BENCHMARK(BM_ReadPixelOverProbes);

}  // namespace
}  // namespace kelvara
