/*
 * Turns a pressed key into the character and scan code a PC keyboard would report, by looking it
 * up in constant tables. TranslatePcKey tries the groups in a fixed order: letters, cursor and
 * function keys, the keypad, Ctrl combinations, keys with a character of their own, and last the
 * symbols. The order carries meaning, since the group that claims a key also settles how the
 * modifiers count for it. An empty result means that nothing is reported. LetterScanCode and
 * PrintedScanCode use the same tables without modifiers.
 */
#include "host/pc_keys.h"

#include <array>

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
  KeyName name;
  uint8_t scan;
};

constexpr std::array<PlainKey, 21> kPlainKeys = {{
    {KeyName::kUp, 72},     {KeyName::kDown, 80},     {KeyName::kLeft, 75},
    {KeyName::kRight, 77},  {KeyName::kHome, 71},     {KeyName::kEnd, 79},
    {KeyName::kPageUp, 73}, {KeyName::kPageDown, 81}, {KeyName::kInsert, 82},
    {KeyName::kDelete, 83}, {KeyName::kF1, 59},       {KeyName::kF2, 60},
    {KeyName::kF3, 61},     {KeyName::kF4, 62},       {KeyName::kF5, 63},
    {KeyName::kF6, 64},     {KeyName::kF7, 65},       {KeyName::kF8, 66},
    {KeyName::kF9, 67},     {KeyName::kF10, 68},      {KeyName::kF12, 88},
}};

// The keypad: its character with Num Lock on; with Num Lock off the same scan code without a
// character, for the keys that are cursor keys then.
struct KeypadKey {
  KeyName name;
  char number;
  uint8_t scan;
  bool cursor;
};

constexpr std::array<KeypadKey, 11> kKeypadDigits = {{
    {KeyName::kKeypad7, '7', 71, true},
    {KeyName::kKeypad8, '8', 72, true},
    {KeyName::kKeypad9, '9', 73, true},
    {KeyName::kKeypad4, '4', 75, true},
    {KeyName::kKeypad5, '5', 76, false},
    {KeyName::kKeypad6, '6', 77, true},
    {KeyName::kKeypad1, '1', 79, true},
    {KeyName::kKeypad2, '2', 80, true},
    {KeyName::kKeypad3, '3', 81, true},
    {KeyName::kKeypad0, '0', 82, true},
    {KeyName::kKeypadPeriod, '.', 83, true},
}};

struct CharacterKey {
  KeyName name;
  Key key;
};

// Keys with a character of their own whatever Shift says.
constexpr std::array<CharacterKey, 10> kCharacterKeys = {{
    {KeyName::kEnter, {13, 28}},
    {KeyName::kKeypadEnter, {13, 28}},
    {KeyName::kEscape, {27, 1}},
    {KeyName::kBackspace, {8, 14}},
    {KeyName::kTab, {9, 15}},
    {KeyName::kSpace, {' ', 57}},
    {KeyName::kKeypadDivide, {'/', 53}},
    {KeyName::kKeypadMultiply, {'*', 55}},
    {KeyName::kKeypadMinus, {'-', 74}},
    {KeyName::kKeypadPlus, {'+', 78}},
}};

// Ctrl with one of these gives a control character, as the BIOS had it.
struct ControlKey {
  KeyName name;
  char printed;
  Key key;
};

// Ctrl with a letter is worked out in Letter; these are the other keys. Rows named kNone are told
// apart by the printed character, the last two by name alone.
constexpr std::array<ControlKey, 8> kControlKeys = {{
    {KeyName::kNone, '[', {27, 26}},
    {KeyName::kNone, '\\', {28, 43}},
    {KeyName::kNone, ']', {29, 27}},
    {KeyName::kNone, '6', {30, 7}},
    {KeyName::kNone, '-', {31, 12}},
    {KeyName::kNone, '2', {0, 3}},
    {KeyName::kEnter, 0, {10, 28}},
    {KeyName::kBackspace, 0, {127, 14}},
}};

// Alt with a key of the top row (scan codes 2..13) gives no character and scan code 120..131.
constexpr uint8_t kFirstTopRowScan = 2;
constexpr uint8_t kLastTopRowScan = 13;
constexpr uint8_t kFirstAltTopRowScan = 120;

// Gives the first entry that matches, or null. The pointer leads into the table, so the table must
// outlive it, as the constants above do.
template <typename Table, typename Match>
auto Find(const Table& table, Match match) -> const typename Table::value_type* {
  for (const auto& entry : table) {
    if (match(entry)) return &entry;
  }
  return nullptr;
}

char LowerLetter(char printed) {
  if (printed >= 'A' && printed <= 'Z') return static_cast<char>(printed - 'A' + 'a');
  return printed;
}

// Takes a lower-case letter. Alt wins over Ctrl, and Ctrl over Shift. Ctrl keeps the low five
// bits: c is 99, and 99 & 31 is 3.
std::optional<Key> Letter(char letter, KeyModifiers modifiers) {
  const auto scan = static_cast<uint8_t>(LetterScanCode(letter));
  if (modifiers.alt) return Key{0, scan};
  if (modifiers.ctrl) return Key{static_cast<uint8_t>(letter & 31), scan};
  // Shift and Caps Lock cancel each other, so a capital comes out only when exactly one of them is
  // on.
  const char shown =
      modifiers.shift != modifiers.caps_lock ? static_cast<char>(letter - 'a' + 'A') : letter;
  return Key{static_cast<uint8_t>(shown), scan};
}

std::optional<Key> Symbol(const SymbolKey& symbol, const PressedKey& key) {
  // Without a place from the host, the symbol's place on a US keyboard has to do.
  const uint8_t scan = key.place_scan != 0 ? static_cast<uint8_t>(key.place_scan) : symbol.scan;
  if (key.modifiers.alt) {
    // Only the top row has Alt codes: scan code 6 gives 120 + 6 - 2 = 124, while 26 gives nothing.
    if (scan < kFirstTopRowScan || scan > kLastTopRowScan) return std::nullopt;
    return Key{0, static_cast<uint8_t>(kFirstAltTopRowScan + scan - kFirstTopRowScan)};
  }
  if (key.modifiers.shift) return Key{static_cast<uint8_t>(symbol.shifted), scan};
  // The printed character, not symbol.plain: a layout may print ! without Shift, and the row found
  // for it has 1 as its plain character.
  return Key{static_cast<uint8_t>(key.printed), scan};
}

std::optional<Key> Keypad(const KeypadKey& key, KeyModifiers modifiers) {
  // Shift turns the digits back into cursor keys while Num Lock is on; with Num Lock off it
  // changes nothing.
  if (modifiers.num_lock && !modifiers.shift) {
    return Key{static_cast<uint8_t>(key.number), key.scan};
  }
  if (!key.cursor) return std::nullopt;
  return Key{0, key.scan};
}

}  // namespace

int LetterScanCode(char letter) {
  letter = LowerLetter(letter);
  if (letter < 'a' || letter > 'z') return 0;
  return kLetterScan[letter - 'a'];
}

// Letters are not in the symbol table, so they are asked for first. A % is found as the shifted
// character of 5 and gives 6.
int PrintedScanCode(char printed) {
  if (const int scan = LetterScanCode(printed); scan != 0) return scan;
  const SymbolKey* symbol = Find(kSymbolKeys, [&](const SymbolKey& entry) {
    return entry.plain == printed || entry.shifted == printed;
  });
  return symbol != nullptr ? symbol->scan : 0;
}

bool IsFullscreenToggle(KeyName name, KeyModifiers modifiers) {
  if (name == KeyName::kF11) return true;
  return (name == KeyName::kEnter || name == KeyName::kKeypadEnter) && modifiers.alt;
}

std::optional<Key> TranslatePcKey(const PressedKey& key) {
  const KeyModifiers modifiers = key.modifiers;
  // Asked before the tables, since Ctrl+Alt+Enter would otherwise find the Ctrl row of Enter and
  // come out as character 10.
  if (IsFullscreenToggle(key.name, modifiers)) return std::nullopt;
  const bool printing = key.name == KeyName::kNone;
  if (printing && LetterScanCode(key.printed) != 0) {
    return Letter(LowerLetter(key.printed), modifiers);
  }
  // The modifiers are not looked at here: F1 with Shift, Ctrl or Alt is still 0 and 59.
  if (const PlainKey* plain =
          Find(kPlainKeys, [&](const PlainKey& entry) { return entry.name == key.name; })) {
    return Key{0, plain->scan};
  }
  if (const KeypadKey* keypad =
          Find(kKeypadDigits, [&](const KeypadKey& entry) { return entry.name == key.name; })) {
    return Keypad(*keypad, modifiers);
  }
  // From here Ctrl decides alone: a combination outside the table, save Space, gives nothing and
  // does not fall through to the plain character.
  if (modifiers.ctrl) {
    const ControlKey* control = Find(kControlKeys, [&](const ControlKey& entry) {
      return entry.name == key.name && (!printing || entry.printed == key.printed);
    });
    if (control != nullptr) return control->key;
    if (key.name == KeyName::kSpace) return Key{' ', 57};
    return std::nullopt;
  }
  if (const CharacterKey* character =
          Find(kCharacterKeys, [&](const CharacterKey& entry) { return entry.name == key.name; })) {
    if (modifiers.alt) return std::nullopt;
    // Shift+Tab has no character, only Tab's scan code.
    if (key.name == KeyName::kTab && modifiers.shift) return Key{0, 15};
    return character->key;
  }
  if (!printing || key.printed == 0) return std::nullopt;
  if (const SymbolKey* symbol = Find(kSymbolKeys, [&](const SymbolKey& entry) {
        return entry.plain == key.printed || entry.shifted == key.printed;
      })) {
    return Symbol(*symbol, key);
  }
  return std::nullopt;
}

}  // namespace kelvara
