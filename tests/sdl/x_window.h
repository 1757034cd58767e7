// Asks an X window to close, as a window manager's close button does. Kept apart because
// Xlib's macros (None, Status, ...) clash with GoogleTest.
#pragma once

#include <string>

namespace kelvara {

// Sends WM_DELETE_WINDOW to the window; false when the display cannot be opened.
bool AskWindowToClose(const std::string& display, unsigned long window);

}  // namespace kelvara
