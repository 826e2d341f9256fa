// The backend of a page's canvas in a browser.
#pragma once

#include "backend.h"

namespace zerrit {

// A canvas of the picture's own size, put on the page by regions; the page scales it to the
// browser's window with crisp pixels and black bars.
std::unique_ptr<Backend> open_canvas(SDL_Window* window, WindowSystem& system,
                                     UpdateWindow update_window);

}  // namespace zerrit
