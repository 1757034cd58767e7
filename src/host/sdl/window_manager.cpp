#include "host/sdl/window_manager.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace kelvara {
namespace {

// A window manager that has gone may leave its property behind, naming a window that no
// longer exists: asking about it must not end the program with Xlib's default error handler.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// The window named by the _NET_SUPPORTING_WM_CHECK property of a window, if it has one.
std::optional<::Window> SupportingWindow(Display* display, ::Window window, Atom check) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::optional<::Window> found;
  if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    found = *reinterpret_cast<::Window*>(data);
  }
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

bool HasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  Display* display = info.info.x11.display;
  // A window manager that follows the desktop conventions names a window of its own on the
  // root window, and that window names itself.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  XSync(display, False);
  const auto previous = XSetErrorHandler(IgnoreError);
  const std::optional<::Window> manager =
      SupportingWindow(display, DefaultRootWindow(display), check);
  const std::optional<::Window> itself =
      manager ? SupportingWindow(display, *manager, check) : std::nullopt;
  XSync(display, False);
  XSetErrorHandler(previous);
  return manager && itself == manager;
}

}  // namespace kelvara
