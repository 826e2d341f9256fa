// The browser's road: the page's own canvas, which the browser scales.
#include "road.h"
#include "road_canvas.h"

namespace zerrit {

std::span<const OpenRoad> roads() {
  static constexpr OpenRoad kRoads[] = {open_canvas};
  return kRoads;
}

}  // namespace zerrit
