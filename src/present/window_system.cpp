#include "window_system.h"

namespace zerrit {

Frame WindowSystem::frame() const {
  Frame frame{};
  SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right);
  return frame;
}

int WindowSystem::colour_depth() const {
  return SDL_BITSPERPIXEL(SDL_GetWindowPixelFormat(window_));
}

std::unique_ptr<WindowSystem> open_sdl_window_system(SDL_Window* window) {
  return std::make_unique<WindowSystem>(window);
}

}  // namespace zerrit
