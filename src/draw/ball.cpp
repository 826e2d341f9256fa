// The ball's picture; where the ball stands is the play's (play/ball.h).
#include "ball.h"

#include <cmath>

#include "sprite.h"

namespace zerrit {

// SDL copies rows that start on a 16-byte boundary, with a pitch a multiple of 16, by
// streaming stores, which cost several times a plain copy on rows as short as the ball's
// whenever its x happens to align. A spare column, never drawn, keeps it on the plain copy.
constexpr int kSpareColumns = 1;

SurfacePtr ball_picture(Uint32 pixel_format) {
  SurfacePtr picture = make_surface(Ball::kSize + kSpareColumns, Ball::kSize, pixel_format);
  SDL_Surface* surface = picture.get();
  SDL_FillRect(surface, nullptr, map_colour(surface, kBlack));
  // A pixel is lit when its centre lies inside the circle of radius 20 around (20, 20).
  constexpr double radius = Ball::kSize / 2.0;
  const Uint32 white = map_colour(surface, kWhite);
  for (int row = 0; row < Ball::kSize; ++row) {
    const double dy = row + 0.5 - radius;
    const double half_span = std::sqrt(radius * radius - dy * dy);
    const int first = static_cast<int>(std::ceil(radius - half_span - 0.5));
    const int last = static_cast<int>(std::floor(radius + half_span - 0.5));
    SDL_Rect span{first, row, last - first + 1, 1};
    SDL_FillRect(surface, &span, white);
  }
  return picture;
}

}  // namespace zerrit
