// Every key of a US PC keyboard the game can be given, with what the PC reports for it: the
// character and the set-1 scan code, from the PC's own scan code set rather than from the
// game's tables. Each host's key test looks up the key in its own toolkit's words (SDL's name
// of the place, the browser's KeyboardEvent.key and .code) and checks all of them.
//
// F11 is not here: it switches the window to full screen and never reaches the game.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/pc_keys.h"

namespace kelvara::test {

struct PcKeyRow {
  const char* code;  // the key's place, as KeyboardEvent.code names it
  const char* sdl;   // the same place as SDL names it (SDL_GetScancodeFromName)
  const char* key;   // KeyboardEvent.key, unshifted and with Num Lock on
  KeyName name;      // kNone for a key that prints its character on a US layout
  int character;     // what the PC reports, unshifted and with Num Lock on
  int shifted;       // what the PC reports with Shift, for a printing key; 0 otherwise
  int scan;          // set-1 scan code
};

inline constexpr KeyName kPrints = KeyName::kNone;

// clang-format off
inline constexpr PcKeyRow kPcKeys[] = {
    // The letters, by their places on the rows.
    {"KeyQ", "Q", "q", kPrints, 'q', 'Q', 0x10}, {"KeyW", "W", "w", kPrints, 'w', 'W', 0x11},
    {"KeyE", "E", "e", kPrints, 'e', 'E', 0x12}, {"KeyR", "R", "r", kPrints, 'r', 'R', 0x13},
    {"KeyT", "T", "t", kPrints, 't', 'T', 0x14}, {"KeyY", "Y", "y", kPrints, 'y', 'Y', 0x15},
    {"KeyU", "U", "u", kPrints, 'u', 'U', 0x16}, {"KeyI", "I", "i", kPrints, 'i', 'I', 0x17},
    {"KeyO", "O", "o", kPrints, 'o', 'O', 0x18}, {"KeyP", "P", "p", kPrints, 'p', 'P', 0x19},
    {"KeyA", "A", "a", kPrints, 'a', 'A', 0x1E}, {"KeyS", "S", "s", kPrints, 's', 'S', 0x1F},
    {"KeyD", "D", "d", kPrints, 'd', 'D', 0x20}, {"KeyF", "F", "f", kPrints, 'f', 'F', 0x21},
    {"KeyG", "G", "g", kPrints, 'g', 'G', 0x22}, {"KeyH", "H", "h", kPrints, 'h', 'H', 0x23},
    {"KeyJ", "J", "j", kPrints, 'j', 'J', 0x24}, {"KeyK", "K", "k", kPrints, 'k', 'K', 0x25},
    {"KeyL", "L", "l", kPrints, 'l', 'L', 0x26}, {"KeyZ", "Z", "z", kPrints, 'z', 'Z', 0x2C},
    {"KeyX", "X", "x", kPrints, 'x', 'X', 0x2D}, {"KeyC", "C", "c", kPrints, 'c', 'C', 0x2E},
    {"KeyV", "V", "v", kPrints, 'v', 'V', 0x2F}, {"KeyB", "B", "b", kPrints, 'b', 'B', 0x30},
    {"KeyN", "N", "n", kPrints, 'n', 'N', 0x31}, {"KeyM", "M", "m", kPrints, 'm', 'M', 0x32},
    // The digits and symbols.
    {"Digit1", "1", "1", kPrints, '1', '!', 0x02}, {"Digit2", "2", "2", kPrints, '2', '@', 0x03},
    {"Digit3", "3", "3", kPrints, '3', '#', 0x04}, {"Digit4", "4", "4", kPrints, '4', '$', 0x05},
    {"Digit5", "5", "5", kPrints, '5', '%', 0x06}, {"Digit6", "6", "6", kPrints, '6', '^', 0x07},
    {"Digit7", "7", "7", kPrints, '7', '&', 0x08}, {"Digit8", "8", "8", kPrints, '8', '*', 0x09},
    {"Digit9", "9", "9", kPrints, '9', '(', 0x0A}, {"Digit0", "0", "0", kPrints, '0', ')', 0x0B},
    {"Minus", "-", "-", kPrints, '-', '_', 0x0C},  {"Equal", "=", "=", kPrints, '=', '+', 0x0D},
    {"BracketLeft", "[", "[", kPrints, '[', '{', 0x1A},
    {"BracketRight", "]", "]", kPrints, ']', '}', 0x1B},
    {"Semicolon", ";", ";", kPrints, ';', ':', 0x27},
    {"Quote", "'", "'", kPrints, '\'', '"', 0x28},
    {"Backquote", "`", "`", kPrints, '`', '~', 0x29},
    {"Backslash", "\\", "\\", kPrints, '\\', '|', 0x2B},
    {"Comma", ",", ",", kPrints, ',', '<', 0x33},  {"Period", ".", ".", kPrints, '.', '>', 0x34},
    {"Slash", "/", "/", kPrints, '/', '?', 0x35},
    // Keys with a character of their own.
    {"Escape", "Escape", "Escape", KeyName::kEscape, 27, 0, 0x01},
    {"Backspace", "Backspace", "Backspace", KeyName::kBackspace, 8, 0, 0x0E},
    {"Tab", "Tab", "Tab", KeyName::kTab, 9, 0, 0x0F},
    {"Enter", "Return", "Enter", KeyName::kEnter, 13, 0, 0x1C},
    {"Space", "Space", " ", KeyName::kSpace, ' ', 0, 0x39},
    // The function keys.
    {"F1", "F1", "F1", KeyName::kF1, 0, 0, 0x3B},    {"F2", "F2", "F2", KeyName::kF2, 0, 0, 0x3C},
    {"F3", "F3", "F3", KeyName::kF3, 0, 0, 0x3D},    {"F4", "F4", "F4", KeyName::kF4, 0, 0, 0x3E},
    {"F5", "F5", "F5", KeyName::kF5, 0, 0, 0x3F},    {"F6", "F6", "F6", KeyName::kF6, 0, 0, 0x40},
    {"F7", "F7", "F7", KeyName::kF7, 0, 0, 0x41},    {"F8", "F8", "F8", KeyName::kF8, 0, 0, 0x42},
    {"F9", "F9", "F9", KeyName::kF9, 0, 0, 0x43},    {"F10", "F10", "F10", KeyName::kF10, 0, 0, 0x44},
    {"F12", "F12", "F12", KeyName::kF12, 0, 0, 0x58},
    // The cursor block, which reports the scan codes of the keypad keys it copies.
    {"ArrowUp", "Up", "ArrowUp", KeyName::kUp, 0, 0, 0x48},
    {"ArrowDown", "Down", "ArrowDown", KeyName::kDown, 0, 0, 0x50},
    {"ArrowLeft", "Left", "ArrowLeft", KeyName::kLeft, 0, 0, 0x4B},
    {"ArrowRight", "Right", "ArrowRight", KeyName::kRight, 0, 0, 0x4D},
    {"Home", "Home", "Home", KeyName::kHome, 0, 0, 0x47},
    {"End", "End", "End", KeyName::kEnd, 0, 0, 0x4F},
    {"PageUp", "PageUp", "PageUp", KeyName::kPageUp, 0, 0, 0x49},
    {"PageDown", "PageDown", "PageDown", KeyName::kPageDown, 0, 0, 0x51},
    {"Insert", "Insert", "Insert", KeyName::kInsert, 0, 0, 0x52},
    {"Delete", "Delete", "Delete", KeyName::kDelete, 0, 0, 0x53},
    // The keypad with Num Lock on; its / and Enter report the codes of the main keys.
    {"Numpad7", "Keypad 7", "7", KeyName::kKeypad7, '7', 0, 0x47},
    {"Numpad8", "Keypad 8", "8", KeyName::kKeypad8, '8', 0, 0x48},
    {"Numpad9", "Keypad 9", "9", KeyName::kKeypad9, '9', 0, 0x49},
    {"NumpadSubtract", "Keypad -", "-", KeyName::kKeypadMinus, '-', 0, 0x4A},
    {"Numpad4", "Keypad 4", "4", KeyName::kKeypad4, '4', 0, 0x4B},
    {"Numpad5", "Keypad 5", "5", KeyName::kKeypad5, '5', 0, 0x4C},
    {"Numpad6", "Keypad 6", "6", KeyName::kKeypad6, '6', 0, 0x4D},
    {"NumpadAdd", "Keypad +", "+", KeyName::kKeypadPlus, '+', 0, 0x4E},
    {"Numpad1", "Keypad 1", "1", KeyName::kKeypad1, '1', 0, 0x4F},
    {"Numpad2", "Keypad 2", "2", KeyName::kKeypad2, '2', 0, 0x50},
    {"Numpad3", "Keypad 3", "3", KeyName::kKeypad3, '3', 0, 0x51},
    {"Numpad0", "Keypad 0", "0", KeyName::kKeypad0, '0', 0, 0x52},
    {"NumpadDecimal", "Keypad .", ".", KeyName::kKeypadPeriod, '.', 0, 0x53},
    {"NumpadMultiply", "Keypad *", "*", KeyName::kKeypadMultiply, '*', 0, 0x37},
    {"NumpadDivide", "Keypad /", "/", KeyName::kKeypadDivide, '/', 0, 0x35},
    {"NumpadEnter", "Keypad Enter", "Enter", KeyName::kKeypadEnter, 13, 0, 0x1C},
};
// clang-format on

// Checks every key of the table, plain and, where it prints, with Shift, through a host's own
// translation: translate(row, shift) gives what the host hands the game for that key.
template <typename Translate>
void ExpectEveryPcKey(Translate translate) {
  for (const PcKeyRow& row : kPcKeys) {
    for (const bool shift : {false, true}) {
      if (shift && row.shifted == 0) continue;
      SCOPED_TRACE(std::string(row.code) + (shift ? " with Shift" : ""));
      const std::optional<Key> key = translate(row, shift);
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(int{key->character}, shift ? row.shifted : row.character);
      EXPECT_EQ(int{key->scan}, row.scan);
    }
  }
}

}  // namespace kelvara::test
