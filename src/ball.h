#pragma once

#include "sprite.h"

namespace zerrit {

// A white disc on an opaque black square: its corners cover what lies beneath.
class Ball : public Sprite {
 public:
  static constexpr int kSize = 40;

  explicit Ball(Uint32 pixel_format = kDefaultPixelFormat);

  void set_position(std::int32_t x = 0, std::int32_t y = 0) {
    rect.x = x;
    rect.y = y;
  }

  // Positions stay whole, so no sub-pixel remainder is carried to the next step.
  void move(double dx, double dy) {
    rect.x = Rect::truncate(rect.x + dx);
    rect.y = Rect::truncate(rect.y + dy);
  }
};

}  // namespace zerrit
