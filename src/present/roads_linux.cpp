// Linux's roads to the window: X11's own pixels, Wayland's buffers, and a renderer's texture
// for a screen whose pixels SDL cannot draw into (30-bit colour).
#include "road.h"
#include "road_wayland.h"

namespace zerrit {

std::span<const OpenRoad> roads() {
  static constexpr OpenRoad kRoads[] = {open_window_pixels, open_wayland_buffers,
                                        open_renderer_texture};
  return kRoads;
}

}  // namespace zerrit
