#include "pause.h"

#include <gtest/gtest.h>

#include "game_fixture.h"
#include "play.h"

namespace zerrit {
namespace {

using testing::key_down;
using testing::key_up;
using testing::window_event;

TEST(Pause, AtTheResumeWhatIsHeldSteersAndWhatWasLetGoDoesNot) {
  GameState state{1};
  handle_play_event(state, key_down(SDL_SCANCODE_W));
  handle_play_event(state, key_down(SDL_SCANCODE_P));
  ASSERT_TRUE(state.paused);
  handle_play_event(state, key_up(SDL_SCANCODE_W));
  handle_play_event(state, key_down(SDL_SCANCODE_DOWN));
  handle_play_event(state, key_down(SDL_SCANCODE_UP));
  handle_play_event(state, key_down(SDL_SCANCODE_S));
  handle_play_event(state, key_up(SDL_SCANCODE_S));
  EXPECT_EQ(state.redpaddle_speed, 0) << "a press waits while paused";
  handle_play_event(state, key_down(SDL_SCANCODE_P));
  EXPECT_FALSE(state.paused);
  EXPECT_EQ(state.bluepaddle_speed, 0) << "W let go and S pressed and let go during the pause";
  EXPECT_EQ(state.redpaddle_speed, -2) << "Down and Up held at the resume: the newer wins";
  handle_play_event(state, key_up(SDL_SCANCODE_DOWN));
  EXPECT_EQ(state.redpaddle_speed, -2) << "letting go of the older changes nothing";
  handle_play_event(state, key_up(SDL_SCANCODE_UP));
  EXPECT_EQ(state.redpaddle_speed, 0);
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
      {"losing the keyboard pauses", false, {window_event(SDL_WINDOWEVENT_FOCUS_LOST)}, true},
      {"getting it back does not resume",
       false,
       {window_event(SDL_WINDOWEVENT_FOCUS_LOST), window_event(SDL_WINDOWEVENT_FOCUS_GAINED)},
       true},
      {"the key in P's place on a Russian layout",
       false,
       {testing::key_event(SDL_KEYDOWN, SDL_SCANCODE_P, false, 0x0437)},
       true},
      {"P typed by the key in R's place (Dvorak)",
       false,
       {testing::key_event(SDL_KEYDOWN, SDL_SCANCODE_R, false, SDLK_p)},
       true},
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

TEST(PausedGame, SleepsWithoutPresentingShowsItsPictureOnAnExposeAndResumesAtOnce) {
  std::ostringstream out;
  Game game({.seed = 3, .font_path = ZERRIT_TEST_FONT, .out = &out});  // capped, as played
  int presents = 0;
  game.presenter.on_present = [&presents] { ++presents; };
  // Ten intervals make a rate; a loaded machine's stall starts the count again.
  for (int frame = 0; frame < 12 || (game.clock.fps() == 0.0 && frame < 1200); ++frame) {
    game.run_frame();
  }
  ASSERT_GT(game.clock.fps(), 0.0);
  SDL_Event p = key_down(SDL_SCANCODE_P);
  SDL_PushEvent(&p);
  game.run_frame();  // hears P
  const int presents_playing = presents;
  game.run_frame();  // shows the paused picture
  ASSERT_TRUE(game.state.paused);
  EXPECT_EQ(presents, presents_playing + 1) << "the paused picture is presented before the sleep";
  EXPECT_GT(testing::count_pixels(game.screen(), {200, 380, 880, 60}, testing::kWhitePixel), 200)
      << "the pause banner";
  const double playing_fps = game.clock.fps();
  const int presents_paused = presents;

  game.run_frame();  // nothing happens for a while
  EXPECT_EQ(presents, presents_paused) << "a paused game presents nothing";

  SDL_Event exposed = window_event(SDL_WINDOWEVENT_EXPOSED, SDL_GetWindowID(game.window.get()));
  SDL_PushEvent(&exposed);
  game.run_frame();
  EXPECT_EQ(presents, presents_paused + 1) << "an expose shows the picture again";
  EXPECT_TRUE(game.state.paused);

  SDL_PushEvent(&p);
  const int ball_x = game.state.ball1.rect.x;
  game.run_frame();
  EXPECT_FALSE(game.state.paused) << "P is heard without waiting out the sleep";
  EXPECT_EQ(game.clock.fps(), playing_fps) << "the label shows the rate of play, not of the sleep";
  game.run_frame();
  EXPECT_EQ(game.state.ball1.rect.x, ball_x + 2) << "play goes on from the next frame";
  EXPECT_EQ(presents, presents_paused + 2);
}

}  // namespace
}  // namespace zerrit
