#include "sprite.h"

namespace zerrit {

FieldPictures::FieldPictures(Uint32 pixel_format)
    : bluepaddle_(paddle_picture(kBlue, kPaddleHeight, pixel_format)),
      redpaddle_(paddle_picture(kRed, kPaddleHeight, pixel_format)),
      ball_(ball_picture(pixel_format)) {}

DrawGroup FieldPictures::paddles(const GameState& state) const {
  DrawGroup group;
  group.add(bluepaddle_.get(), state.bluepaddle.rect);
  group.add(redpaddle_.get(), state.redpaddle.rect);
  return group;
}

DrawGroup FieldPictures::balls(const GameState& state) const {
  DrawGroup group;
  group.add(ball_.get(), state.ball1.rect);
  if (state.ball2) group.add(ball_.get(), state.ball2->rect);
  return group;
}

}  // namespace zerrit
