// Windows' roads to the window: its own pixels, which SDL keeps for every window, and a
// renderer's texture should SDL ever have none.
#include "road.h"

namespace zerrit {

std::span<const OpenRoad> roads() {
  static constexpr OpenRoad kRoads[] = {open_window_pixels, open_renderer_texture};
  return kRoads;
}

}  // namespace zerrit
