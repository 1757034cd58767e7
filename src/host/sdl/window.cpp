#include "host/sdl/window.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "device/screen.h"
#include "host/sdl/quiet_stderr.h"
#include "host/sdl/window_manager.h"
#include "window_icon.h"

namespace kelvara {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + " (" + SDL_GetError() + ")");
}

// SDL falls back to drawing off the screen when it finds no display; that is no window for a
// player, unless someone asked for it by name.
bool Invisible(const char* driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const std::string name = driver != nullptr ? driver : "";
  return (name == "offscreen" || name == "dummy") &&
         (asked == nullptr || std::string(asked).find(name) == std::string::npos);
}

// The desktop matches a window to its menu entry by the window's class (X11) or app id
// (Wayland), which SDL takes from these variables when the video starts; one the player set
// stays.
void NameTheWindowsClass() {
#ifndef _WIN32
  setenv("SDL_VIDEO_X11_WMCLASS", KELVARA_APP_ID, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", KELVARA_APP_ID, 0);
#endif
}

// The menu entry's icon, for task switchers that ask the window for its own.
void SetIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32, kWindowIconSize * 4,
      SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

void StartVideo() {
  NameTheWindowsClass();
  int failed = 0;
  {
    const QuietStandardError quiet;
    failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (failed == 0 && !Invisible(SDL_GetCurrentVideoDriver())) return;
  const std::string reason = failed != 0 ? std::string(" (") + SDL_GetError() + ")" : "";
  if (failed == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
#ifdef _WIN32
  throw std::runtime_error("cannot reach the desktop" + reason);
#else
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  if (x_display == nullptr && wayland_display == nullptr) {
    throw std::runtime_error("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  throw std::runtime_error(std::string("cannot reach the display ") +
                           (x_display != nullptr ? x_display : wayland_display) + reason);
#endif
}

ViewSize OutputSize(SDL_Renderer* renderer) {
  ViewSize size;
  SDL_GetRendererOutputSize(renderer, &size.width, &size.height);
  return size;
}

}  // namespace

Window::Window() {
  // SDL's own software renderer: a GL context costs many times the memory the whole game needs,
  // and a picture that changes a few times a second needs no GPU.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A game that waits for a move must not keep the display awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  StartVideo();
  SDL_Rect usable{0, 0, 1280, 1024};
  SDL_GetDisplayUsableBounds(0, &usable);
  const ViewSize size = InitialWindowSize({usable.w, usable.h});
  window_ = SDL_CreateWindow("Kelvara", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    const std::string what = window_ == nullptr ? "cannot create a window" : "cannot draw in it";
    const std::string reason = SDL_GetError();
    Release();
    throw std::runtime_error(what + " (" + reason + ")");
  }
  SDL_SetWindowMinimumSize(window_, kSmallestWindowSize.width, kSmallestWindowSize.height);
  SetIcon(window_);
  SDL_ShowCursor(SDL_DISABLE);
}

// The window goes with the program, but SDL's video is left up to the process's end. While the
// game waits, SDL's event queue wakes itself through a second X connection of its own, with a
// message to the window; when the window is closed, that message can reach a busy X server
// after the window is gone. Taking the video down closes that connection, which reads the
// server's answer (an error for the window that is gone), and X then ends the game with status
// 1. Left up, the connection is never read again, and ends with the process.
Window::~Window() { Release(/*quit_video=*/false); }

void Window::Release(bool quit_video) {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (quit_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::FitTexture(ViewSize size) {
  if (texture_ != nullptr && size == texture_size_) return false;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               size.width, size.height);
  if (texture_ == nullptr) Fail("cannot make the picture");
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  texture_size_ = size;
  return true;
}

// Writes the screen pixels of area into the texture, each as an even block.
void Window::PreScale(const std::vector<uint32_t>& picture, ViewRect area) {
  const int x_factor = texture_size_.width / kScreenWidth;
  const int y_factor = texture_size_.height / kScreenHeight;
  const SDL_Rect part{area.x * x_factor, area.y * y_factor, area.width * x_factor,
                      area.height * y_factor};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &part, &pixels, &pitch) != 0) return;
  auto* rows = static_cast<uint8_t*>(pixels);
  for (int y = 0; y < area.height; ++y) {
    auto* first = reinterpret_cast<uint32_t*>(rows + y * y_factor * pitch);
    const uint32_t* source = &picture[(area.y + y) * kScreenWidth + area.x];
    for (int x = 0; x < area.width; ++x) {
      std::fill_n(first + x * x_factor, x_factor, source[x]);
    }
    for (int copy = 1; copy < y_factor; ++copy) {
      std::copy_n(first, part.w, reinterpret_cast<uint32_t*>(rows + (y * y_factor + copy) * pitch));
    }
  }
  SDL_UnlockTexture(texture_);
}

void Window::Present(const std::vector<uint32_t>& picture) {
  const ViewSize output = OutputSize(renderer_);
  const bool new_texture = FitTexture(PreScaledSize(PictureRect(output)));
  const std::optional<PresentPlan> plan =
      PlanPresent(output, stale_ || new_texture, shown_rect_, shown_, picture);
  if (!plan) return;
  for (const ViewRect& area : plan->screen_areas) PreScale(picture, area);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  for (const ViewRect& bar : plan->bars) {
    const SDL_Rect fill{bar.x, bar.y, bar.width, bar.height};
    SDL_RenderFillRect(renderer_, &fill);
  }
  // Only the planned parts are copied: the rest of the picture shows what it showed before.
  const ViewRect rect = PictureRect(output);
  const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
  std::vector<SDL_Rect> changed;
  changed.reserve(plan->output_areas.size());
  for (const ViewRect& area : plan->output_areas) {
    changed.push_back({area.x, area.y, area.width, area.height});
    SDL_RenderSetClipRect(renderer_, &changed.back());
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (plan->whole) {
    SDL_RenderPresent(renderer_);
  } else {
    // The software renderer draws into the window's surface: once its drawing is done, the
    // changed parts of the surface are all the display needs.
    SDL_RenderFlush(renderer_);
    SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
  }
  shown_ = picture;
  shown_rect_ = rect;
  stale_ = false;
}

void Window::ToggleFullscreen() {
  stale_ = true;
  if (covering_display_) {
    covering_display_ = false;
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    return;
  }
  // A window manager brings the window back as it was itself.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
    return;
  }
  if (HasWindowManager(window_)) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // Nobody would make the window full screen, while SDL would take it to be so and draw the
  // picture for the whole display into the window as it is: the window covers the display.
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  covering_display_ = true;
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
}

void Window::SetTitle(const std::string& title) {
  if (title == title_ || window_ == nullptr) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

ScreenPixel Window::PixelAt(int x, int y) const {
  ViewSize window;
  SDL_GetWindowSize(window_, &window.width, &window.height);
  return WindowPointToPixel(x, y, window, OutputSize(renderer_));
}

}  // namespace kelvara
