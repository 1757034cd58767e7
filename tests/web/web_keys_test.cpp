#include "host/web/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/pc_keys.h"
#include "support/pc_key_table.h"

namespace kelvara {
namespace {

// A KeyboardEvent's key and code, as browsers report them, and the PC codes they give.
struct DomCase {
  const char* name;
  const char* key;
  const char* code;
  KeyModifiers modifiers;
  std::optional<Key> expected;
};

std::optional<Key> K(int character, int scan) {
  return Key{static_cast<uint8_t>(character), static_cast<uint8_t>(scan)};
}

class DomKeyTest : public testing::TestWithParam<DomCase> {};

TEST_P(DomKeyTest, GivesThePcCodes) {
  const DomCase& c = GetParam();
  const std::optional<Key> key = TranslatePcKey(DomKey(c.key, c.code, c.modifiers));
  ASSERT_EQ(key.has_value(), c.expected.has_value());
  if (!key) return;
  EXPECT_EQ(int{key->character}, int{c.expected->character});
  EXPECT_EQ(int{key->scan}, int{c.expected->scan});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DomKeyTest,
    testing::Values(
        // An AZERTY keyboard has Q where a US one has A: what the key prints decides.
        DomCase{"azerty_q", "q", "KeyA", {}, K('q', 16)},
        DomCase{"shifted_letter", "H", "KeyH", {.shift = true}, K('H', 35)},
        DomCase{"space", " ", "Space", {}, K(' ', 57)},
        DomCase{"arrow", "ArrowRight", "ArrowRight", {}, K(0, 77)},
        DomCase{"enter", "Enter", "Enter", {}, K(13, 28)},
        // The keypad goes by its place, whatever Num Lock makes it print.
        DomCase{"keypad_cursor", "ArrowUp", "Numpad8", {}, K(0, 72)},
        DomCase{"keypad_digit", "8", "Numpad8", {.num_lock = true}, K('8', 72)},
        DomCase{"keypad_enter", "Enter", "NumpadEnter", {}, K(13, 28)},
        // A symbol keeps the scan code of the place it sits at.
        DomCase{"shifted_digit", "!", "Digit1", {.shift = true}, K('!', 2)},
        DomCase{"azerty_ampersand", "&", "Digit1", {}, K('&', 2)},
        DomCase{"f12", "F12", "F12", {}, K(0, 88)},
        DomCase{"dead_key", "Dead", "BracketLeft", {}, std::nullopt},
        DomCase{"no_pc_character", "\xc3\xa9", "Digit2", {}, std::nullopt},
        DomCase{"shift_alone", "Shift", "ShiftLeft", {.shift = true}, std::nullopt}),
    [](const testing::TestParamInfo<DomCase>& info) { return std::string(info.param.name); });

TEST(DomKeyTest, EveryKeyGivesItsCharacterAndSet1ScanCode) {
  test::ExpectEveryPcKey([](const test::PcKeyRow& row, bool shift) {
    const std::string key = shift ? std::string(1, static_cast<char>(row.shifted)) : row.key;
    return TranslatePcKey(DomKey(key, row.code, {.shift = shift, .num_lock = true}));
  });
}

TEST(DomKeyTest, F11AndAltEnterSwitchFullScreen) {
  EXPECT_TRUE(IsFullscreenToggle(DomKey("F11", "F11", {}).name, {}));
  const KeyModifiers alt{.alt = true};
  EXPECT_TRUE(IsFullscreenToggle(DomKey("Enter", "NumpadEnter", alt).name, alt));
  EXPECT_FALSE(IsFullscreenToggle(DomKey("Enter", "Enter", {}).name, {}));
}

}  // namespace
}  // namespace kelvara
