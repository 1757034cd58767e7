/*
 * Checks how an SDL key press becomes the character and scan code of a PC keyboard, and which
 * presses switch full screen instead. A table of hand-picked presses runs through one
 * parameterised test, and a sweep hands the shared PC key table a callback that calls the same
 * translation. The last test covers the full-screen toggle, whose keys the table expects to
 * translate to nothing.
 */
#include "host/sdl/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/pc_key_table.h"

namespace kelvara {
namespace {

// The table below fills this by position, so a change in the order of the fields must be made in
// each row too.
struct KeyCase {
  // Becomes the end of the test's name, so GoogleTest needs it unique and made of letters, digits
  // and underscores only.
  const char* name;
  SDL_Keycode keycode;
  SDL_Scancode scancode;
  Uint16 modifiers;
  // Empty when the press gives no key at all, which differs from a key whose character is 0: the
  // up arrow is K(0, 72).
  std::optional<Key> expected;
};

// Takes ints so that rows can mix character literals and plain numbers; both must lie in 0 to 255,
// as the casts keep only the low eight bits.
std::optional<Key> K(int character, int scan) {
  return Key{static_cast<uint8_t>(character), static_cast<uint8_t>(scan)};
}

class TranslateKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(TranslateKeyTest, GivesThePcCodes) {
  const KeyCase& c = GetParam();
  const std::optional<Key> key = TranslateKey(c.keycode, c.scancode, c.modifiers);
  ASSERT_EQ(key.has_value(), c.expected.has_value());
  // Both sides are empty here, since the assertion above has already ended the test on a mismatch;
  // reading either one further down would be undefined.
  if (!key) return;
  // Widened to int so that a failure prints plain numbers.
  EXPECT_EQ(int{key->character}, int{c.expected->character});
  EXPECT_EQ(int{key->scan}, int{c.expected->scan});
}

// Ctrl keeps the low five bits of the character: 'c' is 99 and gives 3, '[' is 91 and gives 27.
// Shift and Caps Lock cancel out on a letter, and neither changes its scan code.
INSTANTIATE_TEST_SUITE_P(
    Keys, TranslateKeyTest,
    testing::Values(
        KeyCase{"letter", SDLK_q, SDL_SCANCODE_Q, KMOD_NONE, K('q', 16)},
        KeyCase{"shifted_letter", SDLK_q, SDL_SCANCODE_Q, KMOD_LSHIFT, K('Q', 16)},
        KeyCase{"caps_lock", SDLK_h, SDL_SCANCODE_H, KMOD_CAPS, K('H', 35)},
        KeyCase{"caps_lock_and_shift", SDLK_h, SDL_SCANCODE_H, KMOD_CAPS | KMOD_RSHIFT, K('h', 35)},
        // An AZERTY keyboard has Q where a US one has A: the letter decides.
        KeyCase{"azerty_q", SDLK_q, SDL_SCANCODE_A, KMOD_NONE, K('q', 16)},
        KeyCase{"azerty_a", SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, K('a', 30)},
        KeyCase{"ctrl_letter", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, K(3, 46)},
        KeyCase{"alt_letter", SDLK_x, SDL_SCANCODE_X, KMOD_LALT, K(0, 45)},
        KeyCase{"digit", SDLK_1, SDL_SCANCODE_1, KMOD_NONE, K('1', 2)},
        KeyCase{"shifted_digit", SDLK_1, SDL_SCANCODE_1, KMOD_LSHIFT, K('!', 2)},
        KeyCase{"shifted_symbol", SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT, K('?', 53)},
        KeyCase{"alt_digit", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, K(0, 120)},
        KeyCase{"ctrl_digit", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, std::nullopt},
        KeyCase{"ctrl_bracket", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, K(27, 26)},
        // Symbols sit where the key is: AZERTY's & is on the key of the US 1.
        KeyCase{"azerty_ampersand", SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_NONE, K('&', 2)},
        KeyCase{"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, K(13, 28)},
        KeyCase{"keypad_enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, K(13, 28)},
        KeyCase{"ctrl_enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RCTRL, K(10, 28)},
        KeyCase{"esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, K(27, 1)},
        KeyCase{"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, K(8, 14)},
        KeyCase{"tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, K(9, 15)},
        KeyCase{"shift_tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, K(0, 15)},
        KeyCase{"space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, K(32, 57)},
        KeyCase{"space_with_num_lock", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NUM, K(32, 57)},
        KeyCase{"up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, K(0, 72)},
        KeyCase{"down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, K(0, 80)},
        KeyCase{"left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, K(0, 75)},
        KeyCase{"right_with_shift", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LSHIFT, K(0, 77)},
        KeyCase{"f1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, K(0, 59)},
        KeyCase{"f10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, K(0, 68)},
        KeyCase{"f12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, K(0, 88)},
        KeyCase{"keypad_8_num_lock", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, K('8', 72)},
        KeyCase{"keypad_8_cursor", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, K(0, 72)},
        KeyCase{"keypad_5_cursor", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, std::nullopt},
        KeyCase{"shift_alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
        KeyCase{"f11_toggles", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, std::nullopt},
        KeyCase{"alt_enter_toggles", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, std::nullopt}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(TranslateKeyTest, EveryKeyGivesItsCharacterAndSet1ScanCode) {
  test::ExpectEveryPcKey([](const test::PcKeyRow& row, bool shift) {
    // Num Lock stays on throughout because it decides what a keypad key means: keypad 8 gives '8'
    // with it and character 0 without.
    const Uint16 modifiers = KMOD_NUM | (shift ? KMOD_LSHIFT : KMOD_NONE);
    // SDL returns its unknown key for a name it doesn't recognise, so a misspelt row reaches the
    // translation as that.
    return TranslateKey(SDL_GetKeyFromName(row.sdl), SDL_GetScancodeFromName(row.sdl), modifiers);
  });
}

// Either Alt key counts, as does the keypad's Enter, and Shift doesn't stop F11; Enter alone must
// stay a key for the game.
TEST(IsFullscreenToggleTest, AltEnterAndF11Only) {
  EXPECT_TRUE(IsFullscreenToggle(SDLK_F11, KMOD_NONE));
  EXPECT_TRUE(IsFullscreenToggle(SDLK_F11, KMOD_LSHIFT));
  EXPECT_TRUE(IsFullscreenToggle(SDLK_RETURN, KMOD_RALT));
  EXPECT_TRUE(IsFullscreenToggle(SDLK_KP_ENTER, KMOD_LALT));
  EXPECT_FALSE(IsFullscreenToggle(SDLK_RETURN, KMOD_NONE));
  EXPECT_FALSE(IsFullscreenToggle(SDLK_F10, KMOD_LALT));
}

}  // namespace
}  // namespace kelvara
