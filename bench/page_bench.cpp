// The page save and restore that the option menu and the boss screen wrap around the board:
// the whole 640 x 200 screen to its four bit planes and back.
#include <benchmark/benchmark.h>

#include <memory>

#include "device/screen.h"

namespace kelvara {
namespace {

// A screen whose pixels use all sixteen attributes, so every plane has bits to pack.
std::unique_ptr<Screen> BusyScreen() {
  auto screen = std::make_unique<Screen>();
  screen->SetGraphicsMode();
  for (int y = 0; y < kScreenHeight; ++y) {
    screen->DrawLine(0, y, kScreenWidth - 1, y, y % 16);
  }
  for (int x = 0; x < kScreenWidth; x += 3) {
    screen->DrawLine(x, 0, x, kScreenHeight - 1, (x / 3) % 16);
  }
  return screen;
}

void BM_SavePage(benchmark::State& state) {
  const auto screen = BusyScreen();
  auto page = std::make_unique<PageBuffer>();
  for (auto _ : state) {
    screen->SavePage(*page);
    benchmark::DoNotOptimize(page->data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_SavePage);

void BM_RestorePage(benchmark::State& state) {
  auto screen = BusyScreen();
  auto page = std::make_unique<PageBuffer>();
  screen->SavePage(*page);
  for (auto _ : state) {
    screen->RestorePage(*page);
    benchmark::DoNotOptimize(screen->Pixels());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_RestorePage);

// What a command pays around its panel: a fresh buffer, the save, the restore.
void BM_SaveAndRestorePage(benchmark::State& state) {
  auto screen = BusyScreen();
  for (auto _ : state) {
    auto page = std::make_unique<PageBuffer>();
    screen->SavePage(*page);
    screen->RestorePage(*page);
    benchmark::DoNotOptimize(screen->Pixels());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SaveAndRestorePage);

}  // namespace
}  // namespace kelvara
