// Buffers of the game's own on Wayland, where SDL has no pixels for a window: shared memory
// handed to the compositor, each drawn again only where it is out of date.
#pragma once

#include <SDL.h>

#include <memory>

#include "backend.h"

namespace zerrit {

// The backend for a window on a Wayland display; none for a window of any other.
std::unique_ptr<Backend> open_wayland_buffers(SDL_Window* window, WindowSystem& system,
                                              UpdateWindow update_window);

}  // namespace zerrit
