// Whether a window manager looks after the game's window. Kept apart because Xlib's macros
// (None, Status, Window ...) clash with the game's own names.
#pragma once

#include <SDL.h>

namespace kelvara {

// False only on an X display that no window manager runs on (a bare X server, a kiosk): there
// nobody acts on a request for full screen, and the window must cover the display itself.
// Elsewhere (a window manager, Wayland's compositor) true.
[[nodiscard]] bool HasWindowManager(SDL_Window* window);

}  // namespace kelvara
