// Buffers of the game's own on Wayland, where SDL has no pixels for a window: shared memory
// handed to the compositor, each drawn again only where it is out of date.
#pragma once

#include <SDL.h>

#include <memory>

#include "road.h"

namespace zerrit {

// The road for a Wayland window; none for a window of any other system.
std::unique_ptr<Road> open_wayland_buffers(SDL_Window* window, UpdateWindow update_window);

}  // namespace zerrit
