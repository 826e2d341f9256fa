#include "presenter.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <sstream>

#include "game_fixture.h"
#include "play.h"
#include "scaler.h"
#include "sdl_handles.h"

namespace zerrit {
namespace {

using testing::count_pixels;
using testing::kBlackPixel;
using testing::kWhitePixel;
using testing::pixel_at;

struct ScaleCase {
  int width, height;
  SDL_Rect destination;
  double factor;
};

TEST(Scaling, TheLargestPictureThatFitsWithItsAspectCentred) {
  const ScaleCase cases[] = {
      {1280, 720, {0, 0, 1280, 720}, 1.0},     {800, 600, {0, 75, 800, 450}, 0.625},
      {1920, 1080, {0, 0, 1920, 1080}, 1.5},   {2560, 1440, {0, 0, 2560, 1440}, 2.0},
      {3840, 2160, {0, 0, 3840, 2160}, 3.0},   {1000, 1000, {0, 219, 1000, 562}, 0.78125},
      {300, 200, {0, 16, 300, 168}, 0.234375}, {1920, 720, {320, 0, 1280, 720}, 1.0},
  };
  for (const ScaleCase& c : cases) {
    const Scale scale = scale_for(c.width, c.height);
    const SDL_Rect& got = scale.destination;
    EXPECT_EQ((std::array{got.x, got.y, got.w, got.h}),
              (std::array{c.destination.x, c.destination.y, c.destination.w, c.destination.h}))
        << c.width << " x " << c.height;
    EXPECT_DOUBLE_EQ(scale.factor, c.factor) << c.width << " x " << c.height;
  }
}

// The Wayland backend cuts the picture into tiles, each drawn alone into pixels of its own: the
// tiles must show exactly the whole picture scaled, each pixel once.
TEST(Scaling, APictureDrawnInTilesIsThePictureDrawnWhole) {
  SurfacePtr picture = make_surface(kWindowWidth, kWindowHeight, SDL_PIXELFORMAT_RGB888);
  std::mt19937 noise(7);
  auto* pixels = static_cast<Uint32*>(picture->pixels);
  for (int at = 0; at < kWindowWidth * kWindowHeight; ++at) pixels[at] = noise() & 0xffffff;
  const SDL_Point sizes[] = {{1280, 720}, {1280, 1000}, {1920, 720}, {2560, 1440},
                             {800, 600},  {1919, 1079}, {300, 200}};
  for (const SDL_Point size : sizes) {
    Scaler scaler;
    scaler.fit(size.x, size.y);
    SurfacePtr whole = make_surface(size.x, size.y, SDL_PIXELFORMAT_RGB888);
    scaler.draw_whole(*picture, *whole);
    long long tiled_area = 0;
    int mismatches = 0;
    // Uneven tiles, as a picture's width shared among columns may give.
    constexpr std::array kColumns{0, 213, 640, 1001, kWindowWidth};
    constexpr std::array kRows{0, 100, 411, kWindowHeight};
    for (std::size_t column = 0; column + 1 < kColumns.size(); ++column) {
      for (std::size_t row = 0; row + 1 < kRows.size(); ++row) {
        const SDL_Rect part{kColumns[column], kRows[row], kColumns[column + 1] - kColumns[column],
                            kRows[row + 1] - kRows[row]};
        const SDL_Rect landed = scaler.landing(part);
        tiled_area += static_cast<long long>(landed.w) * landed.h;
        if (landed.w == 0 || landed.h == 0) continue;
        SurfacePtr tile = make_surface(landed.w, landed.h, SDL_PIXELFORMAT_RGB888);
        scaler.draw(*picture, *tile, part, {landed.x, landed.y});
        for (int y = 0; y < landed.h; ++y) {
          for (int x = 0; x < landed.w; ++x) {
            mismatches +=
                !(pixel_at(tile.get(), x, y) == pixel_at(whole.get(), landed.x + x, landed.y + y));
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << size.x << " x " << size.y;
    const SDL_Rect& fit = scaler.scale().destination;
    EXPECT_EQ(tiled_area, static_cast<long long>(fit.w) * fit.h) << size.x << " x " << size.y;
  }
}

class WindowSizes : public testing::RealGame {
 protected:
  // Resizes the window as a window manager would and plays a frame, which sees the change.
  SDL_Surface* resize_and_play(int width, int height) {
    SDL_SetWindowSize(game->window.get(), width, height);
    game->run_frame();
    SDL_Surface* shown = SDL_GetWindowSurface(game->window.get());
    EXPECT_EQ(shown->w, width);
    EXPECT_EQ(shown->h, height);
    return shown;
  }
};

TEST_F(WindowSizes, AtTwiceTheSizeEveryGamePixelIsATwoByTwoBlock) {
  SDL_Surface* shown = resize_and_play(2560, 1440);
  int mismatches = 0;
  for (int y = 0; y < 720; y += 3) {
    for (int x = 0; x < 1280; x += 3) {
      const testing::Rgb game_pixel = pixel_at(screen(), x, y);
      for (int block = 0; block < 4; ++block) {
        mismatches += !(pixel_at(shown, 2 * x + block % 2, 2 * y + block / 2) == game_pixel);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(count_pixels(shown, {0, 2 * 96, 2560, 4}, kWhitePixel), 4 * 2560) << "separator";
}

TEST_F(WindowSizes, AtEightHundredBySixHundredTheFieldIsLetterboxed) {
  const int ball_y = state().ball1.rect.y;
  SDL_Surface* shown = resize_and_play(800, 600);
  EXPECT_EQ(count_pixels(shown, {0, 0, 800, 75}, kBlackPixel), 800 * 75) << "the bar above";
  EXPECT_EQ(count_pixels(shown, {0, 525, 800, 75}, kBlackPixel), 800 * 75) << "the bar below";
  // The separator's rows 96 and 97, at 0.625, come out as the one row 75 + 60.
  EXPECT_EQ(count_pixels(shown, {0, 135, 800, 1}, kWhitePixel), 800);
  EXPECT_EQ(count_pixels(shown, {0, 134, 800, 1}, kWhitePixel), 0);
  EXPECT_EQ(count_pixels(shown, {0, 136, 800, 1}, kWhitePixel), 0);
  // The ball's 40 pixels come out as 25, where the scale puts its corner.
  const SDL_Rect ball = testing::bounds_of(shown, {0, 140, 800, 385}, kWhitePixel);
  EXPECT_EQ(ball.x, 400);
  EXPECT_EQ(ball.y, 75 + ball_y * 5 / 8);
  EXPECT_EQ(ball.w, 25);

  game->run_frame();
  const SDL_Rect moved = testing::bounds_of(shown, {0, 140, 800, 385}, kWhitePixel);
  EXPECT_NE(moved.x, ball.x) << "the picture keeps changing at the new size";
}

TEST_F(WindowSizes, BackAtItsOwnSizeTheGameDrawsStraightIntoTheWindow) {
  SDL_Surface* before = screen();
  ASSERT_EQ(before, SDL_GetWindowSurface(game->window.get()));
  resize_and_play(1000, 1000);
  EXPECT_NE(screen(), SDL_GetWindowSurface(game->window.get())) << "a picture of its own";
  const int ball_x = state().ball1.rect.x;
  SDL_Surface* shown = resize_and_play(1280, 720);
  EXPECT_EQ(screen(), shown) << "no copy at 1280 x 720";
  EXPECT_EQ(testing::bounds_of(shown, {0, 100, 1280, 620}, kWhitePixel).x, ball_x)
      << "the frame drawn before the change is the one shown";
  EXPECT_EQ(state().ball1.rect.x, ball_x + 2) << "no frame's motion is lost";
}

struct WindowKeyCase {
  const char* what;
  bool fullscreen_before;
  SDL_Scancode key;
  SDL_Keycode typed;
  Uint16 modifiers;
  bool fullscreen_after;
};

TEST_F(WindowSizes, F11AndAltEnterToggleFullscreenAndEscOnlyLeavesIt) {
  const WindowKeyCase cases[] = {
      {"Esc in a window", false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, false},
      {"Esc in fullscreen", true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, false},
      {"F11 in a window", false, SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, true},
      {"F11 in fullscreen", true, SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, false},
      {"Alt+Enter in a window", false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true},
      {"Alt+Enter in fullscreen", true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT, false},
      {"Alt+keypad Enter", false, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT, true},
      {"Enter alone", false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, false},
      {"Alt+keypad Enter in fullscreen", true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT,
       false},
  };
  SDL_Window* window = game->window.get();
  for (const WindowKeyCase& c : cases) {
    SDL_SetWindowFullscreen(window, c.fullscreen_before ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    game->run_frame();
    ASSERT_EQ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0,
              c.fullscreen_before)
        << c.what;
    SDL_Event press = testing::key_event(SDL_KEYDOWN, c.key, false, c.typed);
    press.key.keysym.mod = c.modifiers;
    press.key.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&press);
    game->run_frame();
    EXPECT_EQ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0, c.fullscreen_after)
        << c.what;
  }
}

int presents_tried = 0;
int fail_to_show(SDL_Window*, const SDL_Rect*, int) {
  ++presents_tried;
  return SDL_SetError("the display went away");
}

TEST(FailedPresent, EndsTheGameAtOnceWithOneLineAndStatusOne) {
  std::ostringstream out, errors;
  const int status = run_game({.seed = 1,
                               .frame_cap = 0,
                               .font_path = ZERRIT_TEST_FONT,
                               .out = &out,
                               .update_window = fail_to_show},
                              errors);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors.str(), "zerrit: showing the frame: the display went away\n");
  EXPECT_EQ(presents_tried, 1) << "no frame is played on a window that cannot show it";
}

int updates = 0;
int regions_updated = -1;  // of the last update; 0 for the whole window
int count_updates(SDL_Window* window, const SDL_Rect* regions, int count) {
  ++updates;
  regions_updated = count;
  return update_window_surface(window, regions, count);
}

TEST(StillPicture, AFrameThatChangesNothingPresentsNothingUntilSomethingMovesOrIsExposed) {
  std::ostringstream out;
  FrameClock::Clock::time_point now{};
  Game game({.seed = 1,
             .frame_cap = 0,
             .font_path = ZERRIT_TEST_FONT,
             .out = &out,
             // A steady 120 frames a second, so that the frame-rate label stays as it is.
             .now = [&now] { return now += std::chrono::microseconds(8'333); },
             .update_window = count_updates,
             .sound = false});
  game.state.ball1.set_position(1300, 400);  // past the red paddle: lost
  for (int frame = 0; frame < 30; ++frame) game.run_frame();
  ASSERT_TRUE(game.state.lost);

  updates = 0;
  for (int frame = 0; frame < 100; ++frame) game.run_frame();
  EXPECT_EQ(updates, 0) << "the lost picture standing still is not presented again";

  SDL_Event expose =
      testing::window_event(SDL_WINDOWEVENT_EXPOSED, SDL_GetWindowID(game.window.get()));
  SDL_PushEvent(&expose);
  game.run_frame();
  EXPECT_EQ(updates, 1) << "an expose presents once";
  EXPECT_EQ(regions_updated, 0) << "the whole window";

  updates = 0;
  SDL_Event space = testing::key_down(SDL_SCANCODE_SPACE);
  SDL_PushEvent(&space);
  for (int frame = 0; frame < 10; ++frame) game.run_frame();
  EXPECT_EQ(updates, 9) << "a new game, presented from the frame after Space, every frame";
  EXPECT_GT(regions_updated, 0) << "where things moved";
}

}  // namespace
}  // namespace zerrit
