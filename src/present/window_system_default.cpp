// Where SDL's idea of the window is the window system's (Windows): SDL answers for it.
#include "window_system.h"

namespace zerrit {

std::optional<SDL_Point> reported_window_size(SDL_Window*, const SDL_Event*) {
  return std::nullopt;
}

Frame window_frame(SDL_Window* window) {
  Frame frame{};
  SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right);
  return frame;
}

int colour_depth(SDL_Window* window) {
  return SDL_BITSPERPIXEL(SDL_GetWindowPixelFormat(window));
}

}  // namespace zerrit
