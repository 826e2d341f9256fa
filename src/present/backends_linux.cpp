// Linux's displays, X11 and Wayland, and its backends: X11's own pixels, Wayland's buffers,
// and a renderer's texture for a screen whose pixels SDL cannot draw into (30-bit colour).
#include "backend.h"
#include "backend_wayland.h"
#include "window_system.h"
#include "window_system_wayland.h"
#include "window_system_x11.h"

namespace zerrit {

std::span<const OpenWindowSystem> window_systems() {
  static constexpr OpenWindowSystem kWindowSystems[] = {
      open_x11_window_system, open_wayland_window_system, open_sdl_window_system};
  return kWindowSystems;
}

std::span<const OpenBackend> backends() {
  static constexpr OpenBackend kBackends[] = {open_window_pixels, open_wayland_buffers,
                                              open_renderer_texture};
  return kBackends;
}

}  // namespace zerrit
