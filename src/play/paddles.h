#pragma once

#include <cstdint>

#include "rect.h"

namespace zerrit {

// Where a paddle stands; its picture, a rectangle of its colour, is drawn by the field's
// pictures.
struct Paddle {
  static constexpr int kWidth = 10;

  Rect rect;

  explicit Paddle(int size = 0) : rect{0, 0, kWidth, size} {}

  void position(std::int32_t x = 0, std::int32_t y = 0) {
    rect.x = x;
    rect.y = y;
  }

  void move(std::int32_t dx, std::int32_t dy) {
    rect.x += dx;
    rect.y += dy;
  }

  friend bool operator==(const Paddle&, const Paddle&) = default;
};

}  // namespace zerrit
