#pragma once

#include "sprite.h"

namespace zerrit {

class Paddle : public Sprite {
 public:
  static constexpr int kWidth = 10;

  Paddle(Colour color, int size, Uint32 pixel_format = kDefaultPixelFormat);

  void position(std::int32_t x = 0, std::int32_t y = 0) {
    rect.x = x;
    rect.y = y;
  }

  void move(std::int32_t dx, std::int32_t dy) {
    rect.x += dx;
    rect.y += dy;
  }
};

}  // namespace zerrit
