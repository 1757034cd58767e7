// How a key pressed in the window becomes the pair of codes a PC keyboard reports: the
// character (0 for cursor, function and Alt keys) and the set-1 scan code. Letters go by what
// the keyboard layout prints on them, so an AZERTY user's Q is Q with scan code 16; the other
// keys go by where they sit.
#pragma once

#include <SDL.h>

#include <optional>

#include "device/keyboard.h"

namespace kelvara {

// Empty for keys a PC reports nothing for (Shift alone, Ctrl with a digit, ...).
[[nodiscard]] std::optional<Key> TranslateKey(SDL_Keycode keycode, SDL_Scancode scancode,
                                              Uint16 modifiers);

// Alt+Enter and F11 switch between window and full screen; they never reach the game.
[[nodiscard]] bool IsFullscreenToggle(SDL_Keycode keycode, Uint16 modifiers);

// The set-1 scan code of a letter a..z (either case) on a US keyboard; 0 for anything else.
[[nodiscard]] int LetterScanCode(char letter);

}  // namespace kelvara
