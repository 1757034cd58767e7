// Asks an X window to close, as a window manager's close button does. Kept apart because
// Xlib's macros (None, Status, ...) clash with GoogleTest.
#pragma once

#include <optional>
#include <string>

namespace kelvara {

// Sends WM_DELETE_WINDOW to the window; false when the display cannot be opened.
bool AskWindowToClose(const std::string& display, unsigned long window);

// With the pointer moved over the window: whether the cursor the server shows there has any
// pixel; empty when the display cannot be opened or has no XFixes to tell.
std::optional<bool> CursorShownOver(const std::string& display, unsigned long window);

}  // namespace kelvara
