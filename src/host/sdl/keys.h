// The window's keys in the words of the PC key rules (host/pc_keys.h): SDL's key codes and
// places become a PressedKey.
#pragma once

#include <SDL.h>

#include <optional>

#include "device/keyboard.h"
#include "host/pc_keys.h"

namespace kelvara {

// Empty for keys a PC reports nothing for (Shift alone, Ctrl with a digit, ...).
[[nodiscard]] std::optional<Key> TranslateKey(SDL_Keycode keycode, SDL_Scancode scancode,
                                              Uint16 modifiers);

// Alt+Enter and F11 switch between window and full screen; they never reach the game.
[[nodiscard]] bool IsFullscreenToggle(SDL_Keycode keycode, Uint16 modifiers);

}  // namespace kelvara
