#include "paddles.h"

namespace zerrit {

Paddle::Paddle(Colour color, int size, Uint32 pixel_format) : Sprite(kWidth, size, pixel_format) {
  SDL_FillRect(image.get(), nullptr, map_colour(image.get(), color));
}

}  // namespace zerrit
