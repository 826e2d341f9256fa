// Windows' backends: the window's own pixels, which SDL keeps for every window, and a
// renderer's texture should SDL ever have none; SDL's answers for its window system.
#include "backend.h"
#include "window_system.h"

namespace zerrit {

std::span<const OpenWindowSystem> window_systems() {
  static constexpr OpenWindowSystem kWindowSystems[] = {open_sdl_window_system};
  return kWindowSystems;
}

std::span<const OpenBackend> backends() {
  static constexpr OpenBackend kBackends[] = {open_window_pixels, open_renderer_texture};
  return kBackends;
}

}  // namespace zerrit
