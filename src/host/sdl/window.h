// The game's window: shows the picture a player sees at 4:3 with crisp pixels, letterboxed in
// black, at any size, in full screen too, and on high-DPI displays at their full resolution.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/view.h"

namespace kelvara {

class Window {
 public:
  // Throws std::runtime_error when no window can be opened.
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // picture: 640 x 200 pixels, 0xRRGGBB each. Only the part that changed since the last
  // picture is drawn again, unless the window was invalidated or its size changed.
  void Present(const std::vector<uint32_t>& picture);
  // What the window shows may be lost (it was exposed, resized, or went to full screen): the
  // next present draws all of it.
  void Invalidate() { stale_ = true; }
  // Full screen and back to the window as it was. Where no window manager would act on it,
  // the window itself covers the display.
  void ToggleFullscreen();
  // The title bar's text (UTF-8); set again only when it changes.
  void SetTitle(const std::string& title);
  // The screen pixel under a point given in window coordinates.
  [[nodiscard]] ScreenPixel PixelAt(int x, int y) const;

 private:
  void Release(bool quit_video = true);
  // Returns true when the texture was made afresh (its pixels are then undefined).
  bool FitTexture(ViewSize size);
  void PreScale(const std::vector<uint32_t>& picture, ViewRect area);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  ViewSize texture_size_;
  std::vector<uint32_t> shown_;  // the picture last presented
  ViewRect shown_rect_;          // where it stands in the output
  bool stale_ = true;
  std::string title_ = "Kelvara";
  // Whether the window covers the display itself (with no window manager to make it full
  // screen), and its place and size before.
  SDL_Rect windowed_{};
  bool covering_display_ = false;
};

}  // namespace kelvara
