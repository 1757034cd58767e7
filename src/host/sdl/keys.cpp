/*
 * Turns one SDL key event into a PressedKey and leaves the decision about what the PC would report
 * to TranslatePcKey. Both entry points look up the key's name and modifiers through the same
 * helpers, so the full-screen check and the game's keys see the same press alike. The name comes
 * from the key code, which follows the user's layout, while the symbol place comes from the
 * scancode, which doesn't. The tables are constant and nothing is kept between calls.
 */
#include "host/sdl/keys.h"

#include <array>
#include <utility>

namespace kelvara {
namespace {

// Space must stand here, because Pressed takes printed characters only above ' '. Keypad keys have
// key codes of their own, so the keypad 5 is never taken for the 5 of the top row.
constexpr std::array<std::pair<SDL_Keycode, KeyName>, 43> kNamedKeys = {{
    {SDLK_UP, KeyName::kUp},
    {SDLK_DOWN, KeyName::kDown},
    {SDLK_LEFT, KeyName::kLeft},
    {SDLK_RIGHT, KeyName::kRight},
    {SDLK_HOME, KeyName::kHome},
    {SDLK_END, KeyName::kEnd},
    {SDLK_PAGEUP, KeyName::kPageUp},
    {SDLK_PAGEDOWN, KeyName::kPageDown},
    {SDLK_INSERT, KeyName::kInsert},
    {SDLK_DELETE, KeyName::kDelete},
    {SDLK_F1, KeyName::kF1},
    {SDLK_F2, KeyName::kF2},
    {SDLK_F3, KeyName::kF3},
    {SDLK_F4, KeyName::kF4},
    {SDLK_F5, KeyName::kF5},
    {SDLK_F6, KeyName::kF6},
    {SDLK_F7, KeyName::kF7},
    {SDLK_F8, KeyName::kF8},
    {SDLK_F9, KeyName::kF9},
    {SDLK_F10, KeyName::kF10},
    {SDLK_F11, KeyName::kF11},
    {SDLK_F12, KeyName::kF12},
    {SDLK_RETURN, KeyName::kEnter},
    {SDLK_KP_ENTER, KeyName::kKeypadEnter},
    {SDLK_ESCAPE, KeyName::kEscape},
    {SDLK_BACKSPACE, KeyName::kBackspace},
    {SDLK_TAB, KeyName::kTab},
    {SDLK_SPACE, KeyName::kSpace},
    {SDLK_KP_DIVIDE, KeyName::kKeypadDivide},
    {SDLK_KP_MULTIPLY, KeyName::kKeypadMultiply},
    {SDLK_KP_MINUS, KeyName::kKeypadMinus},
    {SDLK_KP_PLUS, KeyName::kKeypadPlus},
    {SDLK_KP_0, KeyName::kKeypad0},
    {SDLK_KP_1, KeyName::kKeypad1},
    {SDLK_KP_2, KeyName::kKeypad2},
    {SDLK_KP_3, KeyName::kKeypad3},
    {SDLK_KP_4, KeyName::kKeypad4},
    {SDLK_KP_5, KeyName::kKeypad5},
    {SDLK_KP_6, KeyName::kKeypad6},
    {SDLK_KP_7, KeyName::kKeypad7},
    {SDLK_KP_8, KeyName::kKeypad8},
    {SDLK_KP_9, KeyName::kKeypad9},
    {SDLK_KP_PERIOD, KeyName::kKeypadPeriod},
}};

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

KeyModifiers Modifiers(Uint16 modifiers) {
  KeyModifiers result;
  // The Shift, Ctrl and Alt masks each cover the left and the right key, so either side counts.
  result.shift = (modifiers & KMOD_SHIFT) != 0;
  result.ctrl = (modifiers & KMOD_CTRL) != 0;
  result.alt = (modifiers & KMOD_ALT) != 0;
  // For the two locks the bit tells that the lock is on, not that its key is held down.
  result.caps_lock = (modifiers & KMOD_CAPS) != 0;
  result.num_lock = (modifiers & KMOD_NUM) != 0;
  return result;
}

KeyName NameOf(SDL_Keycode keycode) {
  for (const auto& [code, name] : kNamedKeys) {
    if (code == keycode) return name;
  }
  // Not a failure: letters, digits and symbols end up here, and Pressed then goes by their
  // character.
  return KeyName::kNone;
}

PressedKey Pressed(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 modifiers) {
  PressedKey key;
  key.name = NameOf(keycode);
  key.modifiers = Modifiers(modifiers);
  // SDL names a printing key by the character its layout prints on it, unshifted.
  if (key.name == KeyName::kNone && keycode > ' ' && keycode < 127) {
    key.printed = static_cast<char>(keycode);
  }
  // The place is filled in whatever the name and character gave. On a German layout the key right
  // of 0 has key code 223, too high for printed, yet its place still gives scan code 12. Keys
  // outside the table keep PressedKey's default.
  for (const auto& [place, scan] : kSymbolPlaces) {
    if (place == scancode) key.place_scan = scan;
  }
  return key;
}

}  // namespace

// The converted argument types pick the overload for KeyName and KeyModifiers, so this doesn't
// call itself.
bool IsFullscreenToggle(SDL_Keycode keycode, Uint16 modifiers) {
  return IsFullscreenToggle(NameOf(keycode), Modifiers(modifiers));
}

std::optional<Key> TranslateKey(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 modifiers) {
  return TranslatePcKey(Pressed(keycode, scancode, modifiers));
}

}  // namespace kelvara
