#include "host/pc_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "support/pc_key_table.h"

namespace kelvara {
namespace {

// The window's own cases are in tests/sdl/keys_test.cpp; these are the ways a browser reports
// keys that SDL never does: a letter in the case it was typed, a symbol already shifted.
struct PcKeyCase {
  const char* name;
  PressedKey pressed;
  int character;
  int scan;
};

class TranslatePcKeyTest : public testing::TestWithParam<PcKeyCase> {};

TEST_P(TranslatePcKeyTest, GivesThePcCodes) {
  const PcKeyCase& c = GetParam();
  const std::optional<Key> key = TranslatePcKey(c.pressed);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(int{key->character}, c.character);
  EXPECT_EQ(int{key->scan}, c.scan);
}

KeyModifiers Shift() { return {.shift = true}; }
KeyModifiers Caps() { return {.caps_lock = true}; }

INSTANTIATE_TEST_SUITE_P(
    Keys, TranslatePcKeyTest,
    testing::Values(PcKeyCase{"upper_case_letter", {KeyName::kNone, 'Q', 0, Shift()}, 'Q', 16},
                    PcKeyCase{"caps_lock_letter", {KeyName::kNone, 'H', 0, Caps()}, 'H', 35},
                    PcKeyCase{"shifted_symbol", {KeyName::kNone, '!', 2, Shift()}, '!', 2},
                    PcKeyCase{"symbol_without_place", {KeyName::kNone, '?', 0, Shift()}, '?', 53},
                    PcKeyCase{"azerty_unshifted_bang", {KeyName::kNone, '!', 53, {}}, '!', 53}),
    [](const testing::TestParamInfo<PcKeyCase>& info) { return std::string(info.param.name); });

TEST(TranslatePcKeyTest, EveryKeyGivesItsCharacterAndSet1ScanCode) {
  test::ExpectEveryPcKey([](const test::PcKeyRow& row, bool shift) {
    // A host that does not know the key's place: the character decides.
    const char printed = row.name == test::kPrints ? static_cast<char>(row.character) : '\0';
    return TranslatePcKey({row.name, printed, 0, {.shift = shift, .num_lock = true}});
  });
}

TEST(TranslatePcKeyTest, KeysWithoutACodeGiveNothing) {
  EXPECT_FALSE(TranslatePcKey({}).has_value());                               // Shift alone
  EXPECT_FALSE(TranslatePcKey({KeyName::kNone, '\xe9', 0, {}}).has_value());  // no PC key
  EXPECT_FALSE(TranslatePcKey({KeyName::kF11, 0, 0, {}}).has_value());        // full screen
}

}  // namespace
}  // namespace kelvara
