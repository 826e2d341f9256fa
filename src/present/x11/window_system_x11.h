// The X server's own word on the game's window: the size it reports, which may differ from
// the size SDL asked for and was never granted (fullscreen without a window manager), the
// frame a window manager put around it, and the screen's colour depth.
#pragma once

#include <SDL.h>

#include <memory>

#include "window_system.h"

namespace zerrit {

// The window system of an X11 window, which turns on SDL's events of the window system's own
// to hear the sizes it reports; none for a window of any other display.
std::unique_ptr<WindowSystem> open_x11_window_system(SDL_Window* window);

}  // namespace zerrit
