// The game's window: shows the picture a player sees at 4:3 with crisp pixels, letterboxed in
// black, at any size, in full screen too, and on high-DPI displays at their full resolution.
#pragma once

#include <SDL.h>

#include <cstdint>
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

  // picture: 640 x 200 pixels, 0xRRGGBB each.
  void Present(const std::vector<uint32_t>& picture);
  void ToggleFullscreen();
  // The screen pixel under a point given in window coordinates.
  [[nodiscard]] ScreenPixel PixelAt(int x, int y) const;
  [[nodiscard]] Uint32 Id() const { return SDL_GetWindowID(window_); }

 private:
  void Release();
  void FitTexture(ViewSize size);
  void PreScale(const std::vector<uint32_t>& picture);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  ViewSize texture_size_;
};

}  // namespace kelvara
