// What the window system itself says about the game's window, where SDL's own idea of it may
// differ: a size that was asked for (fullscreen without a window manager) and never granted.
#pragma once

#include <SDL.h>

#include <optional>

namespace zerrit {

// Without an event: the window's size now, where the window system reports sizes of its own
// (X11), or none where SDL's size is the window's; such reports are then turned on. With an
// event: the size it reports for this window, or none when it reports none.
std::optional<SDL_Point> reported_window_size(SDL_Window* window, const SDL_Event* event);

// The frame a window manager has put around the window, as top, left, bottom and right.
struct Frame {
  int top = 0, left = 0, bottom = 0, right = 0;
};
Frame window_frame(SDL_Window* window);

// The window's colour depth in bits as the window system has it, or SDL's idea of it.
int colour_depth(SDL_Window* window);

}  // namespace zerrit
