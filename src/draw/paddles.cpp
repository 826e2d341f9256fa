// The paddles' pictures; where they stand is the play's (play/paddles.h).
#include "paddles.h"

#include "sprite.h"

namespace zerrit {

SurfacePtr paddle_picture(Colour colour, int height, Uint32 pixel_format) {
  SurfacePtr picture = make_surface(Paddle::kWidth, height, pixel_format);
  SDL_FillRect(picture.get(), nullptr, map_colour(picture.get(), colour));
  return picture;
}

}  // namespace zerrit
