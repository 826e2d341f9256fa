#include "ball.h"

#include <cmath>

namespace zerrit {

// SDL copies rows that start on a 16-byte boundary, with a pitch a multiple of 16, by
// streaming stores, which cost several times a plain copy on rows as short as the ball's
// whenever its x happens to align. A spare column, never drawn, keeps it on the plain copy.
constexpr int kSpareColumns = 1;

Ball::Ball(Uint32 pixel_format)
    : Sprite(make_surface(kSize + kSpareColumns, kSize, pixel_format), kSize, kSize) {
  SDL_Surface* surface = image.get();
  SDL_FillRect(surface, nullptr, map_colour(surface, kBlack));
  // A pixel is lit when its centre lies inside the circle of radius 20 around (20, 20).
  constexpr double radius = kSize / 2.0;
  const Uint32 white = map_colour(surface, kWhite);
  for (int row = 0; row < kSize; ++row) {
    const double dy = row + 0.5 - radius;
    const double half_span = std::sqrt(radius * radius - dy * dy);
    const int first = static_cast<int>(std::ceil(radius - half_span - 0.5));
    const int last = static_cast<int>(std::floor(radius + half_span - 0.5));
    SDL_Rect span{first, row, last - first + 1, 1};
    SDL_FillRect(surface, &span, white);
  }
}

}  // namespace zerrit
