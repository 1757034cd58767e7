// S and the farewell screen.
#include "commands/sound_and_farewell.h"

#include <gtest/gtest.h>

#include <string>

#include "support/command_fixture.h"

namespace kelvara {
namespace {

using test::CommandFixture;
using test::KeyFor;

// The fixture starts with the sound on, so the first toggle switches it off without a tone and the
// second sounds its tone before the message.
TEST(SoundToggleTest, OffSilentlyThenOnWithItsClickFirst) {
  CommandFixture f;
  EXPECT_EQ(SoundToggle(f.game), std::nullopt);
  EXPECT_EQ(f.game.SoundOn, 0);
  EXPECT_EQ(f.host.Output(),
            (std::vector<std::string>{"print 2 40 \"SOUND IS OFF\"",
                                      "print 2 40 \"" + std::string(20, ' ') + "\""}));
  // Clearing the trace does not turn back the ticks, so the second toggle's wait is measured from
  // here.
  const uint32_t off_ticks = f.host.ticks;
  EXPECT_GE(off_ticks, 35u);
  EXPECT_LE(off_ticks, 36u);

  f.host.trace.clear();
  SoundToggle(f.game);
  EXPECT_NE(f.game.SoundOn, 0);
  EXPECT_EQ(f.host.Output(),
            (std::vector<std::string>{"tone 200 0.3", "print 2 40 \"SOUND IS ON\"",
                                      "print 2 40 \"" + std::string(20, ' ') + "\""}));
  EXPECT_GE(f.host.ticks - off_ticks, 35u);
}

TEST(FarewellScreenTest, EndsInTheTextModeAfterAKeyTypedAfterTheFirstSecond) {
  CommandFixture f(2);
  // Two sources of keys tell the waits apart: this one pushes an a straight into the keyboard,
  // while x waits in the scripted input. Had an a ended the final wait, x would still be in
  // inputs.
  f.host.at_tick = [&] { f.machine.keyboard.Push(KeyFor("a")); };
  f.host.Type("x");
  EXPECT_EQ(FarewellScreen(f.game), State::kEnd);
  EXPECT_TRUE(f.host.inputs.empty());  // the keys typed during the first second were dropped
  EXPECT_EQ(f.host.Output(),
            (std::vector<std::string>{"print 4 2 \"Thanks for playing Kelvara...\"",
                                      "print 23 10 \" < Press Any Key For Dos >\""}));
  const Screen& screen = f.machine.screen;
  EXPECT_EQ(screen.Mode(), ScreenMode::kText);
  EXPECT_EQ(screen.Foreground(), 7);
  EXPECT_EQ(screen.Background(), 0);
  // The farewell line had put a T in this cell, so a space shows that its text is gone.
  EXPECT_EQ(screen.Cell(4, 2).character, ' ');
  EXPECT_FALSE(f.machine.mouse.Visible());
}

}  // namespace
}  // namespace kelvara
