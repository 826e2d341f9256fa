#pragma once

#include <cstdint>

#include "rect.h"

namespace zerrit {

// Where a ball stands. Its picture, a white disc on an opaque black square whose corners
// cover what lies beneath, is drawn by the field's pictures.
struct Ball {
  static constexpr int kSize = 40;

  Rect rect{0, 0, kSize, kSize};

  void set_position(std::int32_t x = 0, std::int32_t y = 0) {
    rect.x = x;
    rect.y = y;
  }

  // Positions stay whole, so no sub-pixel remainder is carried to the next step.
  void move(double dx, double dy) {
    rect.x = Rect::truncate(rect.x + dx);
    rect.y = Rect::truncate(rect.y + dy);
  }

  friend bool operator==(const Ball&, const Ball&) = default;
};

}  // namespace zerrit
