// How a key pressed on today's keyboard becomes the pair of codes a PC keyboard reports: the
// character (0 for cursor, function and Alt keys) and the set-1 scan code. Letters go by what
// the keyboard layout prints on them, so an AZERTY user's Q is Q with scan code 16; symbols
// keep the scan code of the place they sit at; the other keys go by their name. Each host
// only says, in these words, which key its toolkit reported.
#pragma once

#include <cstdint>
#include <optional>

#include "device/keyboard.h"

namespace kelvara {

// The keys that print no character of the layout's own.
enum class KeyName : uint8_t {
  kNone,  // a key that prints a character: see PressedKey::printed
  // Grouped as on the keyboard.
  // clang-format off
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kEnter, kKeypadEnter, kEscape, kBackspace, kTab, kSpace,
  kKeypadDivide, kKeypadMultiply, kKeypadMinus, kKeypadPlus,
  kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4, kKeypad5, kKeypad6, kKeypad7, kKeypad8,
  kKeypad9, kKeypadPeriod,
  // clang-format on
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};

struct PressedKey {
  KeyName name = KeyName::kNone;
  // For KeyName::kNone: the character the layout prints on the key, a letter in either case or
  // a symbol or digit, plain or shifted; 0 for keys of neither kind (Shift alone, ...).
  char printed = 0;
  // The set-1 scan code of the place the key sits at, where the host knows it; 0 otherwise.
  int place_scan = 0;
  KeyModifiers modifiers;
};

// Empty for keys a PC reports nothing for (Shift alone, Ctrl with a digit, ...).
[[nodiscard]] std::optional<Key> TranslatePcKey(const PressedKey& key);

// Alt+Enter and F11 switch between window and full screen; they never reach the game.
[[nodiscard]] bool IsFullscreenToggle(KeyName name, KeyModifiers modifiers);

// The set-1 scan code of a letter a..z (either case) on a US keyboard; 0 for anything else.
[[nodiscard]] int LetterScanCode(char letter);

// The set-1 scan code of the key that prints this character on a US keyboard, plain or
// shifted: a letter in either case, a digit or a symbol; 0 for anything else (space too).
[[nodiscard]] int PrintedScanCode(char printed);

}  // namespace kelvara
