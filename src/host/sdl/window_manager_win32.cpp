#include "host/sdl/window_manager.h"

namespace kelvara {

// Windows' desktop always looks after a window, full screen included.
bool HasWindowManager(SDL_Window* /*window*/) { return true; }

}  // namespace kelvara
