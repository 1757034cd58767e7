// Keys typed while a command runs: the commands that cover the board or take a move back drop
// them when they end (the player typed them at a screen now gone), the others keep them.
#include <gtest/gtest.h>

#include <string>

#include "commands/command_keys.h"
#include "support/command_fixture.h"

namespace kelvara {
namespace {

using test::CommandFixture;
using test::KeyFor;

TEST(CommandTypeAheadTest, TheMenuAndTheBossScreenDropWhatWasTypedAndSoundKeepsIt) {
  struct Case {
    const char* command;
    bool keeps;
  };
  for (const Case& c : {Case{"o", false}, Case{"b", false}, Case{"s", true}}) {
    SCOPED_TRACE(c.command);
    CommandFixture f;
    // At the command's first wait for a key: the key that ends it, and one more.
    bool typed = false;
    const auto type_one_more = [&] {
      if (typed) return;
      typed = true;
      f.machine.keyboard.Push(KeyFor("x"));
    };
    f.host.Type("k");
    f.host.at_input_wait = type_one_more;
    const Key key = KeyFor(c.command);
    // A command that waits for no key finds it typed already.
    if (c.keeps) type_one_more();
    EXPECT_FALSE(RunCommand(f.game, KeyEvent{key.character, key.scan, 0, 0}).has_value());
    EXPECT_TRUE(typed);
    EXPECT_EQ(f.machine.keyboard.HasKey(), c.keeps);
  }
}

}  // namespace
}  // namespace kelvara
