#include <gtest/gtest.h>

#include "ball.h"
#include "input.h"
#include "paddles.h"
#include "pixels.h"
#include "rules.h"
#include "sprite.h"

namespace zerrit {
namespace {

using testing::kBlackPixel;
using testing::kBluePixel;
using testing::kRedPixel;
using testing::kWhitePixel;
using testing::pixel_at;

struct BallStep {
  int from_x, from_y;
  double dx, dy;
  int to_x, to_y;
};

TEST(BallMove, TruncatesTowardZero) {
  const BallStep steps[] = {
      {100, 100, 2.5, 0, 102, 100},  // rightwards a fractional step loses its fraction
      {100, 100, -2.5, 0, 97, 100},  // leftwards it gains a pixel
      {1, 100, -2.5, 0, -1, 100},    // below zero the cut goes up, not down
      {0, 0, -0.5, -0.5, 0, 0},      // -0.5 truncates to 0, not -1
      {640, 300, 3.125, -2, 643, 298},
      {640, 300, -3.125, 2, 636, 302},
      {640, 300, 7.32421875, 2, 647, 302},
  };
  for (const BallStep& step : steps) {
    Ball ball;
    ball.set_position(step.from_x, step.from_y);
    ball.move(step.dx, step.dy);
    EXPECT_EQ(ball.rect.x, step.to_x) << "from x " << step.from_x << " by " << step.dx;
    EXPECT_EQ(ball.rect.y, step.to_y) << "from y " << step.from_y << " by " << step.dy;
  }
}

TEST(Sprites, StartAtOriginWithTheirPictureSize) {
  Ball ball;
  EXPECT_EQ(ball.rect.x, 0);
  EXPECT_EQ(ball.rect.y, 0);
  EXPECT_EQ(ball.rect.w, 40);
  EXPECT_EQ(ball.rect.h, 40);
  Paddle paddle(100);
  EXPECT_EQ(paddle.rect.w, 10);
  EXPECT_EQ(paddle.rect.h, 100);
  const SurfacePtr picture = paddle_picture(kRed, 100, kDefaultPixelFormat);
  EXPECT_EQ(picture->w, 10);
  EXPECT_EQ(picture->h, 100);
  paddle.position(1270, 200);
  paddle.move(0, -2);
  EXPECT_EQ(paddle.rect.x, 1270);
  EXPECT_EQ(paddle.rect.top(), 198);
  EXPECT_EQ(paddle.rect.bottom(), 298);
}

TEST(Rect, CentringUsesHalfTheSizeRoundedDown) {
  Rect odd{0, 0, 41, 31};
  odd.set_center(200, 50);
  EXPECT_EQ(odd.x, 180);
  EXPECT_EQ(odd.y, 35);
  Rect even{0, 0, 40, 30};
  even.set_center(200, 50);
  EXPECT_EQ(even.x, 180);
  EXPECT_EQ(even.y, 35);
}

struct OverlapCase {
  const char* what;
  Rect a, b;
  bool collide;
};

TEST(Overlap, NeedsAtLeastOneSharedPixel) {
  const Rect left_paddle{0, 200, 10, 100};
  const OverlapCase cases[] = {
      {"ball touching the paddle's face", {10, 220, 40, 40}, left_paddle, false},
      {"ball one pixel into the paddle", {9, 220, 40, 40}, left_paddle, true},
      {"ball resting on the paddle's top", {0, 160, 40, 40}, left_paddle, false},
      {"ball one pixel into the paddle's top", {0, 161, 40, 40}, left_paddle, true},
      {"ball touching the paddle's bottom", {0, 300, 40, 40}, left_paddle, false},
      {"ball one pixel into the paddle's bottom", {0, 299, 40, 40}, left_paddle, true},
      {"corners touching", {10, 300, 40, 40}, left_paddle, false},
      {"ball inside the paddle column", {-5, 250, 40, 40}, left_paddle, true},
  };
  for (const OverlapCase& c : cases) {
    EXPECT_EQ(overlaps(c.a, c.b), c.collide) << c.what;
    EXPECT_EQ(overlaps(c.b, c.a), c.collide) << c.what << " (other way round)";
  }
}

TEST(BallPicture, WhiteDiscOnOpaqueBlackSquare) {
  const SurfacePtr picture = ball_picture(kDefaultPixelFormat);
  SDL_Surface* image = picture.get();
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}, {5, 5}}) {
    EXPECT_EQ(pixel_at(image, x, y), kBlackPixel) << "corner pixel " << x << "," << y;
  }
  for (auto [x, y] : {std::pair{20, 20}, {0, 19}, {39, 20}, {19, 0}, {20, 39}, {8, 8}}) {
    EXPECT_EQ(pixel_at(image, x, y), kWhitePixel) << "disc pixel " << x << "," << y;
  }
  // The disc is symmetric about both middle lines.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(pixel_at(image, x, y), pixel_at(image, 39 - x, y)) << x << "," << y;
      ASSERT_EQ(pixel_at(image, x, y), pixel_at(image, x, 39 - y)) << x << "," << y;
    }
  }
  EXPECT_EQ(SDL_HasColorKey(image), SDL_FALSE);
  EXPECT_EQ(SDL_ISPIXELFORMAT_ALPHA(image->format->format), SDL_FALSE);
}

TEST(DrawGroup, PaintsMembersInTheOrderAdded) {
  SurfacePtr screen = make_surface(100, 100, kDefaultPixelFormat);
  SDL_FillRect(screen.get(), nullptr, SDL_MapRGB(screen->format, 0, 255, 0));
  const SurfacePtr red = paddle_picture(kRed, 100, kDefaultPixelFormat);
  const SurfacePtr blue = paddle_picture(kBlue, 50, kDefaultPixelFormat);
  const SurfacePtr ball = ball_picture(kDefaultPixelFormat);
  DrawGroup group;
  group.add(red.get(), {0, 0, 10, 100});
  group.add(blue.get(), {0, 0, 10, 50});
  group.add(ball.get(), {0, 0, 40, 40});
  group.draw(screen.get());
  // The ball's black corner hides both paddles beneath it; below the ball the later paddle
  // covers the earlier one, and below that only the red one is left.
  EXPECT_EQ(pixel_at(screen.get(), 0, 0), kBlackPixel);
  EXPECT_EQ(pixel_at(screen.get(), 20, 20), kWhitePixel);
  EXPECT_EQ(pixel_at(screen.get(), 5, 45), kBluePixel);
  EXPECT_EQ(pixel_at(screen.get(), 5, 60), kRedPixel);
  EXPECT_EQ(pixel_at(screen.get(), 50, 50), (testing::Rgb{0, 255, 0}));
  // Each member covers its own rectangle and nothing beside it: not the ball picture's spare
  // column either.
  EXPECT_EQ(testing::count_pixels(screen.get(), {40, 0, 60, 100}, {0, 255, 0}), 60 * 100);
  EXPECT_EQ(testing::count_pixels(screen.get(), {10, 40, 30, 60}, {0, 255, 0}), 30 * 60);
}

TEST(FieldPictures, TheBallsGroupHoldsTheSecondBallFromTheLevelUpUntilTheNextGame) {
  const FieldPictures pictures;
  GameState state{1};
  EXPECT_EQ(pictures.paddles(state).size(), 2u);
  EXPECT_EQ(pictures.balls(state).size(), 1u);
  state.score = 10;
  level2(state);
  EXPECT_EQ(pictures.balls(state).size(), 2u);
  SurfacePtr screen = make_surface(1280, 720, kDefaultPixelFormat);
  pictures.balls(state).draw(screen.get());
  const Rect& second = state.ball2->rect;
  EXPECT_EQ(pixel_at(screen.get(), second.x + 20, second.y + 20), kWhitePixel)
      << "the second ball is drawn where it stands";
  state.lost = true;
  restart(state);
  EXPECT_EQ(pictures.balls(state).size(), 1u);
}

}  // namespace
}  // namespace zerrit
