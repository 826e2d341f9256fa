#include <gtest/gtest.h>

#include "game_fixture.h"
#include "input.h"
#include "play.h"

namespace zerrit {
namespace {

using testing::bounds_of;
using testing::count_pixels;
using testing::kBlackPixel;
using testing::kBluePixel;
using testing::kRedPixel;
using testing::kWhitePixel;
using testing::pixel_at;

using Frames = testing::RealGame;

const SDL_Rect kField{0, 100, 1280, 620};

TEST_F(Frames, TheFirstFrameShowsEverythingAtItsStartingPlace) {
  const int ball_y = state().ball1.rect.y;
  ASSERT_GE(ball_y, 120);
  ASSERT_LE(ball_y, 600);
  game->run_frame();

  const SDL_Rect blue = bounds_of(screen(), kField, kBluePixel);
  const SDL_Rect red = bounds_of(screen(), kField, kRedPixel);
  EXPECT_EQ(blue.x, 0);
  EXPECT_EQ(blue.w, 10);
  EXPECT_EQ(blue.y, 200);
  EXPECT_EQ(blue.h, 100);
  EXPECT_EQ(count_pixels(screen(), blue, kBluePixel), 1000) << "a solid blue paddle";
  EXPECT_EQ(red.x, 1270);
  EXPECT_EQ(red.w, 10);
  EXPECT_EQ(red.y, 200);
  EXPECT_EQ(red.h, 100);
  EXPECT_EQ(count_pixels(screen(), red, kRedPixel), 1000) << "a solid red paddle";

  const SDL_Rect ball = bounds_of(screen(), kField, kWhitePixel);
  EXPECT_EQ(ball.x, 640);
  EXPECT_EQ(ball.y, ball_y);
  EXPECT_EQ(ball.w, 40);
  EXPECT_EQ(ball.h, 40);
  // Everything else in the field is black.
  EXPECT_EQ(count_pixels(screen(), kField, kBlackPixel) + 2000 +
                count_pixels(screen(), ball, kWhitePixel),
            1280 * 620);
}

TEST_F(Frames, EachFrameShowsTheBallWhereItStoodBeforeThatFrameMoved) {
  const int start_x = state().ball1.rect.x;
  const int start_y = state().ball1.rect.y;
  for (int frames = 1; frames <= 30; ++frames) {
    game->run_frame();
    const SDL_Rect ball = bounds_of(screen(), kField, kWhitePixel);
    ASSERT_EQ(ball.x, start_x + 2 * (frames - 1)) << "frame " << frames;
    ASSERT_EQ(ball.y, start_y + 2 * (frames - 1)) << "frame " << frames;
  }
  EXPECT_EQ(state().ball1.rect.x, start_x + 60);
  EXPECT_EQ(state().ball1.rect.y, start_y + 60);
}

TEST_F(Frames, TheBallsBlackCornersHideAPaddleBeneathIt) {
  state().ball1.set_position(2, 195);  // its top-left corner over the blue paddle's top
  game->run_frame();
  EXPECT_EQ(pixel_at(screen(), 3, 200), kBlackPixel) << "the corner covers the paddle";
  EXPECT_EQ(pixel_at(screen(), 22, 200), kWhitePixel) << "the disc covers the paddle";
  EXPECT_EQ(pixel_at(screen(), 3, 240), kBluePixel) << "the paddle below the ball shows";
}

TEST_F(Frames, APaddleMovedInThisFrameReturnsTheBallInThisFrame) {
  // The ball rests against the blue paddle's underside, touching it without overlapping.
  state().ball1.set_position(4, 300);
  state().ball1_speed = {0, 0};
  state().bluepaddle_speed = 2;
  game->run_frame();
  EXPECT_EQ(state().bluepaddle.rect.y, 202);
  EXPECT_EQ(state().score, 1) << "the paddles move before the rules look for hits";
  EXPECT_EQ(state().bluepaddle_speed, 2);
}

TEST_F(Frames, ACloseRequestLetsTheRestOfTheBatchBeHandled) {
  state().lost = true;
  state().score = 5;
  SDL_Event quit = testing::quit_request();
  SDL_Event space = testing::key_down(SDL_SCANCODE_SPACE);
  SDL_Event w = testing::key_down(SDL_SCANCODE_W);
  SDL_PushEvent(&quit);
  SDL_PushEvent(&space);
  SDL_PushEvent(&w);
  game->run_frame();
  EXPECT_FALSE(game->running()) << "the loop ends after this frame";
  EXPECT_FALSE(state().lost) << "Space after the close request still restarts";
  EXPECT_EQ(state().highscore, 5);
  EXPECT_EQ(state().bluepaddle_speed, -2) << "W after the restart is handled as in play";
}

TEST_F(Frames, KeysReachTheGameWithNoInputMethodBetween) {
  EXPECT_FALSE(SDL_IsTextInputActive()) << "SDL would hand every key to the input method first";
}

}  // namespace
}  // namespace zerrit
