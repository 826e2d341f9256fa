#include "ball.h"

#include <cmath>

namespace zerrit {

Ball::Ball(Uint32 pixel_format) : Sprite(kSize, kSize, pixel_format) {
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
