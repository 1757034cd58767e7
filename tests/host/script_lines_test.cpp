// What a script's lines do on the headless host, word by word: every named key is the PC's
// own key, a raw key is taken as written, a line says all of itself, and a pointer move moves
// the game's pointer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "device/machine.h"
#include "host/headless/headless_host.h"
#include "host/script.h"
#include "support/pc_key_table.h"

namespace kelvara {
namespace {

// The script's names of the keys that print no character of their own, and the PC's keys
// they stand for (F11 never reaches the game in a window, so the table leaves it out).
TEST(ScriptLinesTest, EveryKeyNameTypesThePcsOwnKey) {
  struct Named {
    const char* word;
    KeyName name;
  };
  const Named names[] = {
      {"space", KeyName::kSpace},
      {"enter", KeyName::kEnter},
      {"esc", KeyName::kEscape},
      {"tab", KeyName::kTab},
      {"backspace", KeyName::kBackspace},
      {"up", KeyName::kUp},
      {"down", KeyName::kDown},
      {"left", KeyName::kLeft},
      {"right", KeyName::kRight},
      {"home", KeyName::kHome},
      {"end", KeyName::kEnd},
      {"pgup", KeyName::kPageUp},
      {"pgdn", KeyName::kPageDown},
      {"ins", KeyName::kInsert},
      {"del", KeyName::kDelete},
      {"f1", KeyName::kF1},
      {"f2", KeyName::kF2},
      {"f3", KeyName::kF3},
      {"f4", KeyName::kF4},
      {"f5", KeyName::kF5},
      {"f6", KeyName::kF6},
      {"f7", KeyName::kF7},
      {"f8", KeyName::kF8},
      {"f9", KeyName::kF9},
      {"f10", KeyName::kF10},
      {"f12", KeyName::kF12},
  };
  for (const Named& named : names) {
    SCOPED_TRACE(named.word);
    const test::PcKeyRow* row = nullptr;
    for (const test::PcKeyRow& candidate : test::kPcKeys) {
      if (candidate.name == named.name) row = &candidate;
    }
    ASSERT_NE(row, nullptr);
    const std::optional<Key> key = KeyForName(named.word);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->character, row->character);
    EXPECT_EQ(key->scan, row->scan);
  }
}

TEST(ScriptLinesTest, ARawKeyIsTakenAsWrittenFromZeroTo255) {
  struct Case {
    const char* name;
    int character;
    int scan;
  };
  for (const Case& c :
       {Case{"0:0", 0, 0}, Case{"97:0", 97, 0}, Case{"0:120", 0, 120}, Case{"255:255", 255, 255}}) {
    SCOPED_TRACE(c.name);
    const std::optional<Key> key = KeyForName(c.name);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->character, c.character);
    EXPECT_EQ(key->scan, c.scan);
  }
}

TEST(ScriptLinesTest, AWordAfterALineIsAnError) {
  for (const char* line : {"wait 5 extra", "key a b", "move 1 2 3", "click 1 2 left x"}) {
    SCOPED_TRACE(line);
    EXPECT_THROW((void)ParseScript(std::string(line) + "\n"), ScriptError);
  }
}

TEST(ScriptLinesTest, AMoveMovesTheGamesPointer) {
  HeadlessOptions options;
  options.script = ScriptReader(std::string("move 300 100\nkey a\nmove 12 190\nkey b\n"));
  options.mouse = true;
  HeadlessHost host(std::move(options));
  Machine machine(host);
  machine.mouse.Reset();
  machine.keyboard.WaitAnyKey();
  EXPECT_EQ(machine.mouse.MouseGetPosition().x, 300);
  EXPECT_EQ(machine.mouse.MouseGetPosition().y, 100);
  machine.keyboard.WaitAnyKey();
  EXPECT_EQ(machine.mouse.MouseGetPosition().x, 12);
  EXPECT_EQ(machine.mouse.MouseGetPosition().y, 190);
}

}  // namespace
}  // namespace kelvara
