// The option menu and the boss screen keep the board in a page buffer; when none can be had,
// the command only beeps and the game stays as it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "commands/boss_screen.h"
#include "commands/command_keys.h"
#include "support/command_fixture.h"

namespace {
bool refuse_pages = false;
// Kept out of line so that the compiler does not pair each delete with its new by itself.
[[gnu::noinline]] void Release(void* memory) { std::free(memory); }
}  // namespace

// Every allocation of this test program comes here, so that a page buffer can be refused.
void* operator new(std::size_t size) {
  if (refuse_pages && size == kelvara::kPageBytes) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }

namespace kelvara {
namespace {

using test::CommandFixture;

TEST(PageAllocationTest, WithoutAPageTheMenuAndTheBossScreenOnlyBeep) {
  for (auto command : {&OptionMenu, &BossScreen}) {
    CommandFixture f(2);
    PlaceTile(f.game.board, Tile::kRedPiece, 3, 2);
    const std::vector<uint8_t> before = f.Pixels();
    f.host.Type("x");
    refuse_pages = true;
    const std::optional<State> next = command(f.game);
    refuse_pages = false;
    EXPECT_EQ(next, std::nullopt);
    EXPECT_EQ(f.host.Output(), std::vector<std::string>{"bell"});
    EXPECT_EQ(f.host.inputs.size(), 1u);
    EXPECT_EQ(f.machine.screen.Mode(), ScreenMode::kGraphics);
    EXPECT_EQ(test::FirstDifference(f.Pixels(), before), "");
    EXPECT_EQ(f.machine.mouse.Level(), 0);
  }
}

}  // namespace
}  // namespace kelvara
