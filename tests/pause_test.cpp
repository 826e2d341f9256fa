#include "pause.h"

#include <gtest/gtest.h>

#include "game_fixture.h"
#include "play.h"

namespace zerrit {
namespace {

using testing::key_down;
using testing::key_up;

SDL_Event window_event(Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

TEST(Pause, AKeyLetGoWhilePausedDoesNotSteerAfterIt) {
  GameState state{1};
  handle_play_event(state, key_down(SDL_SCANCODE_W));
  handle_play_event(state, key_down(SDL_SCANCODE_P));
  ASSERT_TRUE(state.paused);
  handle_play_event(state, key_up(SDL_SCANCODE_W));
  handle_play_event(state, key_down(SDL_SCANCODE_DOWN));
  handle_play_event(state, key_down(SDL_SCANCODE_P));
  EXPECT_FALSE(state.paused);
  EXPECT_EQ(state.bluepaddle_speed, 0) << "the release during the pause was heard";
  EXPECT_EQ(state.redpaddle_speed, 0) << "the press during the pause was not";
}

struct PauseCase {
  const char* what;
  bool lost;
  std::vector<SDL_Event> events;
  bool paused_after;
};

TEST(Pause, PAndTheWindowGoingOutOfSightPauseOnlyAGameInPlay) {
  const PauseCase cases[] = {
      {"P pauses", false, {key_down(SDL_SCANCODE_P)}, true},
      {"P again resumes", false, {key_down(SDL_SCANCODE_P), key_down(SDL_SCANCODE_P)}, false},
      {"a held P repeating does not resume",
       false,
       {key_down(SDL_SCANCODE_P), testing::key_event(SDL_KEYDOWN, SDL_SCANCODE_P, true)},
       true},
      {"minimising pauses", false, {window_event(SDL_WINDOWEVENT_MINIMIZED)}, true},
      {"hiding pauses", false, {window_event(SDL_WINDOWEVENT_HIDDEN)}, true},
      {"coming back into sight does not resume",
       false,
       {window_event(SDL_WINDOWEVENT_MINIMIZED), window_event(SDL_WINDOWEVENT_RESTORED),
        window_event(SDL_WINDOWEVENT_SHOWN)},
       true},
      {"P does nothing while lost", true, {key_down(SDL_SCANCODE_P)}, false},
      {"nor does minimising", true, {window_event(SDL_WINDOWEVENT_MINIMIZED)}, false},
  };
  for (const PauseCase& c : cases) {
    GameState state{1};
    state.lost = c.lost;
    for (const SDL_Event& event : c.events) handle_play_event(state, event);
    EXPECT_EQ(state.paused, c.paused_after) << c.what;
  }
}

TEST(Pause, TheCloseRequestIsHeardWhilePaused) {
  GameState state{1};
  handle_play_event(state, key_down(SDL_SCANCODE_P));
  handle_play_event(state, testing::quit_request());
  EXPECT_FALSE(state.running) << "the window still closes";
}

using PausedFrames = testing::RealGame;

TEST_F(PausedFrames, NothingInTheFieldMovesAndTheBannerShows) {
  state().bluepaddle_speed = 2;
  state().ball1.set_position(200, 150);  // clear of the banner
  game->run_frame();
  SDL_Event p = key_down(SDL_SCANCODE_P);
  SDL_PushEvent(&p);
  game->run_frame();
  const Rect ball = state().ball1.rect, blue = state().bluepaddle.rect;
  for (int frame = 0; frame < 30; ++frame) game->run_frame();
  EXPECT_EQ(state().ball1.rect.x, ball.x);
  EXPECT_EQ(state().ball1.rect.y, ball.y);
  EXPECT_EQ(state().bluepaddle.rect.y, blue.y);
  EXPECT_EQ(testing::bounds_of(screen(), {0, 100, 1280, 620}, testing::kBluePixel).y, blue.y);

  // The banner's words, white, in the middle of the field.
  FontPtr font{TTF_OpenFont(ZERRIT_TEST_FONT, 30)};
  SurfacePtr words{TTF_RenderUTF8_Solid(font.get(), "Paused, press [P] to resume",
                                        SDL_Color{255, 255, 255, 255})};
  const SDL_Rect banner{640 - words->w / 2, 410 - words->h / 2, words->w, words->h};
  EXPECT_GT(testing::count_pixels(screen(), banner, testing::kWhitePixel), 200);

  SDL_PushEvent(&p);
  game->run_frame();
  game->run_frame();
  EXPECT_EQ(state().ball1.rect.x, ball.x + 2) << "play resumes where it stood";
  EXPECT_EQ(testing::count_pixels(screen(), banner, testing::kWhitePixel), 0) << "banner gone";
}

}  // namespace
}  // namespace zerrit
