/*
 * Acts on a window by id over an X connection that each function opens and closes itself.
 */
#include "x_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace kelvara {

// True means only that the request was sent; the window may still be open.
bool AskWindowToClose(const std::string& display_name, unsigned long window) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return true;
}

// Empty if the display won't open, XFixes is absent or no image comes back; the pointer stays
// where it was moved.
std::optional<bool> CursorShownOver(const std::string& display_name, unsigned long window) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return std::nullopt;
  int event_base = 0;
  int error_base = 0;
  std::optional<bool> shown;
  if (XFixesQueryExtension(display, &event_base, &error_base)) {
    XWarpPointer(display, 0, window, 0, 0, 0, 0, 20, 20);
    // Waits until the server has handled the warp before the cursor is read.
    XSync(display, False);
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
      shown = false;
      for (int i = 0; i < image->width * image->height; ++i) {
        // The top byte is alpha, so a single 0x01000000 pixel counts as shown.
        if ((image->pixels[i] >> 24) != 0) shown = true;
      }
      XFree(image);
    }
  }
  XCloseDisplay(display);
  return shown;
}

}  // namespace kelvara
