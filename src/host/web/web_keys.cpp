/*
 * Turns a browser key event into a PressedKey by looking its two strings up in fixed tables. The
 * code string is tried against the keypad first, then the key string against the named keys, and
 * only a key found in neither can count as a printed character. The place of a symbol key is
 * looked up separately, so it can accompany a printed character. Nothing is kept between calls.
 */
#include "host/web/web_keys.h"

#include <array>
#include <utility>

namespace kelvara {
namespace {

// KeyboardEvent.key of the keys that print nothing.
constexpr std::array<std::pair<std::string_view, KeyName>, 30> kNamedKeys = {{
    {"ArrowUp", KeyName::kUp},
    {"ArrowDown", KeyName::kDown},
    {"ArrowLeft", KeyName::kLeft},
    {"ArrowRight", KeyName::kRight},
    {"Home", KeyName::kHome},
    {"End", KeyName::kEnd},
    {"PageUp", KeyName::kPageUp},
    {"PageDown", KeyName::kPageDown},
    {"Insert", KeyName::kInsert},
    {"Delete", KeyName::kDelete},
    {"F1", KeyName::kF1},
    {"F2", KeyName::kF2},
    {"F3", KeyName::kF3},
    {"F4", KeyName::kF4},
    {"F5", KeyName::kF5},
    {"F6", KeyName::kF6},
    {"F7", KeyName::kF7},
    {"F8", KeyName::kF8},
    {"F9", KeyName::kF9},
    {"F10", KeyName::kF10},
    {"F11", KeyName::kF11},
    {"F12", KeyName::kF12},
    {"Enter", KeyName::kEnter},
    {"Escape", KeyName::kEscape},
    {"Backspace", KeyName::kBackspace},
    {"Tab", KeyName::kTab},
    {" ", KeyName::kSpace},
    {"Spacebar", KeyName::kSpace},
    {"Esc", KeyName::kEscape},
    {"Del", KeyName::kDelete},
}};

// KeyboardEvent.code of the keypad, whatever Num Lock makes its key print.
constexpr std::array<std::pair<std::string_view, KeyName>, 16> kKeypadKeys = {{
    {"NumpadEnter", KeyName::kKeypadEnter},
    {"NumpadDivide", KeyName::kKeypadDivide},
    {"NumpadMultiply", KeyName::kKeypadMultiply},
    {"NumpadSubtract", KeyName::kKeypadMinus},
    {"NumpadAdd", KeyName::kKeypadPlus},
    {"Numpad0", KeyName::kKeypad0},
    {"Numpad1", KeyName::kKeypad1},
    {"Numpad2", KeyName::kKeypad2},
    {"Numpad3", KeyName::kKeypad3},
    {"Numpad4", KeyName::kKeypad4},
    {"Numpad5", KeyName::kKeypad5},
    {"Numpad6", KeyName::kKeypad6},
    {"Numpad7", KeyName::kKeypad7},
    {"Numpad8", KeyName::kKeypad8},
    {"Numpad9", KeyName::kKeypad9},
    {"NumpadDecimal", KeyName::kKeypadPeriod},
}};

// KeyboardEvent.code of the places of the symbol keys, for layouts that print other
// characters on them.
constexpr std::array<std::pair<std::string_view, int>, 21> kSymbolPlaces = {{
    {"Digit1", 2}, {"Digit2", 3},     {"Digit3", 4},       {"Digit4", 5},        {"Digit5", 6},
    {"Digit6", 7}, {"Digit7", 8},     {"Digit8", 9},       {"Digit9", 10},       {"Digit0", 11},
    {"Minus", 12}, {"Equal", 13},     {"BracketLeft", 26}, {"BracketRight", 27}, {"Semicolon", 39},
    {"Quote", 40}, {"Backquote", 41}, {"Backslash", 43},   {"Comma", 51},        {"Period", 52},
    {"Slash", 53},
}};

// Scans from the top and returns the first match, or none when no word is equal. Both returns must
// deduce one type, so none has to be of the table's value type: KeyName for the key tables, int
// for the places.
template <typename Table, typename Name>
auto Look(const Table& table, std::string_view name, Name none) {
  for (const auto& [word, value] : table) {
    if (word == name) return value;
  }
  return none;
}

}  // namespace

PressedKey DomKey(std::string_view key, std::string_view code, KeyModifiers modifiers) {
  PressedKey pressed;
  pressed.modifiers = modifiers;
  // The keypad goes first because its keys share key strings with others: NumpadEnter also reports
  // "Enter", and Numpad7 reports "7" or "Home" depending on Num Lock.
  pressed.name = Look(kKeypadKeys, code, KeyName::kNone);
  if (pressed.name == KeyName::kNone) pressed.name = Look(kNamedKeys, key, KeyName::kNone);
  // A key that prints one character of the 7-bit set; anything else is no PC key.
  if (pressed.name == KeyName::kNone && key.size() == 1 && key[0] > ' ' && key[0] < 127) {
    // Space never gets here, being named above; "é" is two bytes in UTF-8 and fails the size test.
    pressed.printed = key[0];
  }
  // Set whatever was found above: key "&" with code "Digit1" gives printed '&' and place 2. A code
  // outside the table gives 0.
  pressed.place_scan = Look(kSymbolPlaces, code, 0);
  return pressed;
}

}  // namespace kelvara
