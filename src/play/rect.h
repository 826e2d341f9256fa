// Whole-pixel rectangles and the picture's size: what the rules and the drawing share.
#pragma once

#include <cstdint>

namespace zerrit {

// Every frame is drawn on a picture of this size, whatever the window's size.
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;

  std::int32_t left() const { return x; }
  std::int32_t right() const { return x + w; }
  std::int32_t top() const { return y; }
  std::int32_t bottom() const { return y + h; }

  void set_center(std::int32_t cx, std::int32_t cy) {
    x = cx - w / 2;
    y = cy - h / 2;
  }

  // A fractional coordinate is cut toward zero, never rounded: fractional speeds rely on it.
  static std::int32_t truncate(double coordinate) { return static_cast<std::int32_t>(coordinate); }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// Rectangles that only touch along an edge do not collide.
inline bool overlaps(const Rect& a, const Rect& b) {
  return a.left() < b.right() && a.right() > b.left() && a.top() < b.bottom() &&
         a.bottom() > b.top();
}

}  // namespace zerrit
