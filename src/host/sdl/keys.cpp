#include "host/sdl/keys.h"

#include <array>
#include <utility>

namespace kelvara {
namespace {

// Set-1 scan codes of a..z.
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                 36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                 31, 20, 22, 47, 17, 45, 21, 44};

// The keys of a US keyboard that print a symbol or a digit, unshifted and shifted, with the
// scan code of their place.
struct SymbolKey {
  char plain;
  char shifted;
  uint8_t scan;
};

constexpr std::array<SymbolKey, 21> kSymbolKeys = {{
    {'1', '!', 2},   {'2', '@', 3},  {'3', '#', 4},   {'4', '$', 5},  {'5', '%', 6},
    {'6', '^', 7},   {'7', '&', 8},  {'8', '*', 9},   {'9', '(', 10}, {'0', ')', 11},
    {'-', '_', 12},  {'=', '+', 13}, {'[', '{', 26},  {']', '}', 27}, {';', ':', 39},
    {'\'', '"', 40}, {'`', '~', 41}, {'\\', '|', 43}, {',', '<', 51}, {'.', '>', 52},
    {'/', '?', 53},
}};

// Keys that have no character: the cursor block and the function keys.
struct PlainKey {
  SDL_Keycode keycode;
  uint8_t scan;
};

constexpr std::array<PlainKey, 21> kPlainKeys = {{
    {SDLK_UP, 72},  {SDLK_DOWN, 80},   {SDLK_LEFT, 75},     {SDLK_RIGHT, 77},  {SDLK_HOME, 71},
    {SDLK_END, 79}, {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    {SDLK_F1, 59},  {SDLK_F2, 60},     {SDLK_F3, 61},       {SDLK_F4, 62},     {SDLK_F5, 63},
    {SDLK_F6, 64},  {SDLK_F7, 65},     {SDLK_F8, 66},       {SDLK_F9, 67},     {SDLK_F10, 68},
    {SDLK_F12, 88},
}};

// The keypad: its character with Num Lock on; with Num Lock off the same scan code without a
// character, for the keys that are cursor keys then.
struct KeypadKey {
  SDL_Keycode keycode;
  char number;
  uint8_t scan;
  bool cursor;
};

constexpr std::array<KeypadKey, 11> kKeypadDigits = {{
    {SDLK_KP_7, '7', 71, true},
    {SDLK_KP_8, '8', 72, true},
    {SDLK_KP_9, '9', 73, true},
    {SDLK_KP_4, '4', 75, true},
    {SDLK_KP_5, '5', 76, false},
    {SDLK_KP_6, '6', 77, true},
    {SDLK_KP_1, '1', 79, true},
    {SDLK_KP_2, '2', 80, true},
    {SDLK_KP_3, '3', 81, true},
    {SDLK_KP_0, '0', 82, true},
    {SDLK_KP_PERIOD, '.', 83, true},
}};

struct CharacterKey {
  SDL_Keycode keycode;
  Key key;
};

// Keys with a character of their own whatever Shift says.
constexpr std::array<CharacterKey, 10> kCharacterKeys = {{
    {SDLK_RETURN, {13, 28}},
    {SDLK_KP_ENTER, {13, 28}},
    {SDLK_ESCAPE, {27, 1}},
    {SDLK_BACKSPACE, {8, 14}},
    {SDLK_TAB, {9, 15}},
    {SDLK_SPACE, {' ', 57}},
    {SDLK_KP_DIVIDE, {'/', 53}},
    {SDLK_KP_MULTIPLY, {'*', 55}},
    {SDLK_KP_MINUS, {'-', 74}},
    {SDLK_KP_PLUS, {'+', 78}},
}};

// Ctrl with one of these gives a control character, as the BIOS had it.
constexpr std::array<CharacterKey, 8> kControlKeys = {{
    {SDLK_LEFTBRACKET, {27, 26}},
    {SDLK_BACKSLASH, {28, 43}},
    {SDLK_RIGHTBRACKET, {29, 27}},
    {SDLK_6, {30, 7}},
    {SDLK_MINUS, {31, 12}},
    {SDLK_2, {0, 3}},
    {SDLK_RETURN, {10, 28}},
    {SDLK_BACKSPACE, {127, 14}},
}};

// Alt with a key of the top row (scan codes 2..13) gives no character and scan code 120..131.
constexpr uint8_t kFirstTopRowScan = 2;
constexpr uint8_t kLastTopRowScan = 13;
constexpr uint8_t kFirstAltTopRowScan = 120;

// Physical places of the symbol keys, for layouts that print other characters on them.
constexpr std::array<std::pair<SDL_Scancode, uint8_t>, 21> kSymbolPlaces = {{
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
}};

template <typename Table, typename Match>
auto Find(const Table& table, Match match) -> const typename Table::value_type* {
  for (const auto& entry : table) {
    if (match(entry)) return &entry;
  }
  return nullptr;
}

std::optional<Key> Letter(char letter, Uint16 modifiers) {
  const auto scan = static_cast<uint8_t>(LetterScanCode(letter));
  if ((modifiers & KMOD_ALT) != 0) return Key{0, scan};
  if ((modifiers & KMOD_CTRL) != 0) return Key{static_cast<uint8_t>(letter & 31), scan};
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool caps = (modifiers & KMOD_CAPS) != 0;
  const char shown = shift != caps ? static_cast<char>(letter - 'a' + 'A') : letter;
  return Key{static_cast<uint8_t>(shown), scan};
}

std::optional<Key> Symbol(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 modifiers) {
  const SymbolKey* symbol = Find(kSymbolKeys, [&](const SymbolKey& entry) {
    return entry.plain == keycode || entry.shifted == keycode;
  });
  const auto* place =
      Find(kSymbolPlaces, [&](const auto& entry) { return entry.first == scancode; });
  const uint8_t scan = place != nullptr ? place->second : symbol->scan;
  if ((modifiers & KMOD_ALT) != 0) {
    if (scan < kFirstTopRowScan || scan > kLastTopRowScan) return std::nullopt;
    return Key{0, static_cast<uint8_t>(kFirstAltTopRowScan + scan - kFirstTopRowScan)};
  }
  if ((modifiers & KMOD_SHIFT) != 0) return Key{static_cast<uint8_t>(symbol->shifted), scan};
  return Key{static_cast<uint8_t>(keycode), scan};
}

std::optional<Key> Keypad(const KeypadKey& key, Uint16 modifiers) {
  if ((modifiers & KMOD_NUM) != 0 && (modifiers & KMOD_SHIFT) == 0) {
    return Key{static_cast<uint8_t>(key.number), key.scan};
  }
  if (!key.cursor) return std::nullopt;
  return Key{0, key.scan};
}

}  // namespace

int LetterScanCode(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return 0;
  return kLetterScan[letter - 'a'];
}

bool IsFullscreenToggle(SDL_Keycode keycode, Uint16 modifiers) {
  if (keycode == SDLK_F11) return true;
  return (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

std::optional<Key> TranslateKey(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 modifiers) {
  if (IsFullscreenToggle(keycode, modifiers)) return std::nullopt;
  if (keycode >= 'a' && keycode <= 'z') return Letter(static_cast<char>(keycode), modifiers);
  if (const PlainKey* plain =
          Find(kPlainKeys, [&](const PlainKey& entry) { return entry.keycode == keycode; })) {
    return Key{0, plain->scan};
  }
  if (const KeypadKey* keypad =
          Find(kKeypadDigits, [&](const KeypadKey& entry) { return entry.keycode == keycode; })) {
    return Keypad(*keypad, modifiers);
  }
  if ((modifiers & KMOD_CTRL) != 0) {
    const CharacterKey* control =
        Find(kControlKeys, [&](const CharacterKey& entry) { return entry.keycode == keycode; });
    if (control != nullptr) return control->key;
    if (keycode == SDLK_SPACE) return Key{' ', 57};
    return std::nullopt;
  }
  if (const CharacterKey* character = Find(
          kCharacterKeys, [&](const CharacterKey& entry) { return entry.keycode == keycode; })) {
    if ((modifiers & KMOD_ALT) != 0) return std::nullopt;
    if (keycode == SDLK_TAB && (modifiers & KMOD_SHIFT) != 0) return Key{0, 15};
    return character->key;
  }
  if (Find(kSymbolKeys, [&](const SymbolKey& entry) {
        return entry.plain == keycode || entry.shifted == keycode;
      }) != nullptr) {
    return Symbol(keycode, scancode, modifiers);
  }
  return std::nullopt;
}

}  // namespace kelvara
