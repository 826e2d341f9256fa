// The browser's backend: the page's own canvas, which the browser scales; SDL's answers for
// its window system.
#include "backend.h"
#include "backend_canvas.h"
#include "window_system.h"

namespace zerrit {

std::span<const OpenWindowSystem> window_systems() {
  static constexpr OpenWindowSystem kWindowSystems[] = {open_sdl_window_system};
  return kWindowSystems;
}

std::span<const OpenBackend> backends() {
  static constexpr OpenBackend kBackends[] = {open_canvas};
  return kBackends;
}

}  // namespace zerrit
