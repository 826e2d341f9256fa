#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "play.h"

namespace zerrit {
namespace {

using testing::count_pixels;
using testing::kBlackPixel;
using testing::kRedPixel;
using testing::kWhitePixel;
using testing::pixel_at;
using testing::Rgb;

class HudFrames : public testing::RealGame {
 protected:
  void SetUp() override {
    RealGame::SetUp();
    font.reset(TTF_OpenFont(ZERRIT_TEST_FONT, 30));
    fpsfont.reset(TTF_OpenFont(ZERRIT_TEST_FONT, 13));
    ASSERT_TRUE(font && fpsfont) << TTF_GetError();
  }

  SurfacePtr text(TTF_Font* with, const std::string& words) const {
    return SurfacePtr{TTF_RenderUTF8_Solid(with, words.c_str(), SDL_Color{255, 255, 255, 255})};
  }

  // The corner a label of these words gets when centred on (cx, cy).
  SDL_Point centred_corner(TTF_Font* with, const std::string& words, int cx, int cy) const {
    SurfacePtr picture = text(with, words);
    return {cx - picture->w / 2, cy - picture->h / 2};
  }

  static int glyph_pixels(const SDL_Surface* picture) {
    int count = 0;
    for (int y = 0; y < picture->h; ++y) {
      for (int x = 0; x < picture->w; ++x) {
        count += static_cast<const Uint8*>(picture->pixels)[y * picture->pitch + x] != 0;
      }
    }
    return count;
  }

  // Where the words' glyphs are the screen has the glyph colour; around them it is black.
  ::testing::AssertionResult shows(TTF_Font* with, const std::string& words, SDL_Point at,
                                   Rgb glyph = kWhitePixel) const {
    SurfacePtr picture = text(with, words);
    for (int y = 0; y < picture->h; ++y) {
      for (int x = 0; x < picture->w; ++x) {
        const Uint8 index = static_cast<const Uint8*>(picture->pixels)[y * picture->pitch + x];
        const Rgb expected = index != 0 ? glyph : kBlackPixel;
        const Rgb seen = pixel_at(screen(), at.x + x, at.y + y);
        if (!(seen == expected)) {
          return ::testing::AssertionFailure()
                 << "\"" << words << "\" at (" << at.x << ", " << at.y << "): pixel (" << x << ", "
                 << y << ") is " << seen << ", expected " << expected;
        }
      }
    }
    if (glyph_pixels(picture.get()) == 0) {
      return ::testing::AssertionFailure() << "no glyphs in " << words;
    }
    return ::testing::AssertionSuccess();
  }

  FontPtr font;
  FontPtr fpsfont;
};

TEST_F(HudFrames, TheSeparatorIsTheOnlyWhiteBetweenTheLabelsAndTheField) {
  game->run_frame();
  EXPECT_EQ(count_pixels(screen(), {0, 96, 1280, 2}, kWhitePixel), 2 * 1280);
  EXPECT_EQ(count_pixels(screen(), {0, 80, 1280, 16}, kWhitePixel), 0);
  EXPECT_EQ(count_pixels(screen(), {0, 98, 1280, 2}, kWhitePixel), 0);
}

TEST_F(HudFrames, LabelsShowTheirNumbersWhereThePlayersExpectThem) {
  const SDL_Point level_corner = centred_corner(font.get(), "Level: 1", 200, 50);
  const SDL_Point score_corner = centred_corner(font.get(), "Current Score: 0", 600, 50);
  game->run_frame();
  EXPECT_TRUE(shows(font.get(), "Level: 1", level_corner));
  EXPECT_TRUE(shows(font.get(), "Current Score: 0", score_corner));
  EXPECT_TRUE(
      shows(font.get(), "High Score: 0", centred_corner(font.get(), "High Score: 0", 1050, 50)));
  EXPECT_TRUE(shows(fpsfont.get(), "FPS: 0", centred_corner(fpsfont.get(), "FPS: 0", 40, 10)))
      << "before ten frames have been measured";

  for (int score : {9, 10, 100}) {
    state().score = score;
    state().highscore = score;
    game->run_frame();
    const std::string score_text = "Current Score: " + std::to_string(score);
    const std::string high_text = "High Score: " + std::to_string(score);
    EXPECT_TRUE(shows(font.get(), score_text, score_corner)) << "the left edge stays put";
    EXPECT_TRUE(shows(font.get(), high_text, centred_corner(font.get(), high_text, 1050, 50)))
        << "the high score stays centred";
  }
}

// The frame-rate label is put together digit by digit; it must match the font's own rendering
// of the whole words, with no ink outside it, for every pair of neighbouring digits.
TEST_F(HudFrames, TheFrameRateLabelMatchesTheFontsRenderingOfTheWholeWords) {
  std::vector<int> rates(2000);
  std::iota(rates.begin(), rates.end(), 0);
  rates.insert(rates.end(), {12345, 67890, 99999, 123456, 999999});
  const SDL_Rect fps_area{0, 0, 200, 25};  // above the other labels
  for (int rate : rates) {
    SDL_FillRect(screen(), nullptr, 0);
    game->hud.update(state(), rate);
    game->hud.draw_labels(Canvas::whole(screen()));
    const std::string words = "FPS: " + std::to_string(rate);
    ASSERT_TRUE(shows(fpsfont.get(), words, centred_corner(fpsfont.get(), words, 40, 10)));
    ASSERT_EQ(count_pixels(screen(), fps_area, kWhitePixel),
              glyph_pixels(text(fpsfont.get(), words).get()))
        << words;
  }
}

TEST_F(HudFrames, MutedTheBandSaysSoundOffBesideTheFrameRateAndUnmutedNothing) {
  using testing::key_down;
  using testing::kSoundOffArea;
  const SDL_Point mark_corner = centred_corner(fpsfont.get(), "Sound off", 130, 10);
  for (int frame = 0; frame < 3; ++frame) game->run_frame();
  ASSERT_EQ(count_pixels(screen(), kSoundOffArea, kWhitePixel), 0) << "sound on: no mark";
  for (const bool muted : {true, false, true}) {
    SDL_Event m = key_down(SDL_SCANCODE_M);
    SDL_PushEvent(&m);
    game->run_frame();  // hears M
    ASSERT_EQ(game->sound.muted(), muted);
    game->run_frame();
    if (muted) {
      EXPECT_TRUE(shows(fpsfont.get(), "Sound off", mark_corner));
    } else {
      EXPECT_EQ(count_pixels(screen(), kSoundOffArea, kWhitePixel), 0) << "sound on again";
    }
  }
}

TEST_F(HudFrames, TheLevelLabelShowsLevelTwoFromTheFrameAfterTheLevelUp) {
  const SDL_Point level_corner = centred_corner(font.get(), "Level: 1", 200, 50);
  state().score = 10;
  state().ball1.set_position(1235, 220);  // just into the red paddle: the 11th return
  state().ball1_speed = {0, 0};
  game->run_frame();
  ASSERT_EQ(state().level, 2);
  EXPECT_EQ(out.str(), "level 2\n");
  EXPECT_TRUE(shows(font.get(), "Level: 1", level_corner)) << "the level-up frame itself";
  game->run_frame();
  EXPECT_TRUE(shows(font.get(), "Level: 2", level_corner));
  EXPECT_TRUE(shows(font.get(), "Current Score: 11",
                    centred_corner(font.get(), "Current Score: 0", 600, 50)));
}

TEST_F(HudFrames, TheBandHoldsOnlyBlackAndWhite) {
  state().score = 1234567;
  state().highscore = 7654321;
  for (int frame = 0; frame < 15; ++frame) game->run_frame();
  const SDL_Rect band{0, 0, 1280, 100};
  EXPECT_EQ(count_pixels(screen(), band, kBlackPixel) + count_pixels(screen(), band, kWhitePixel),
            1280 * 100)
      << "text is drawn without antialiasing and without a background box";
  EXPECT_GT(count_pixels(screen(), {0, 0, 1280, 80}, kWhitePixel), 1000);
}

TEST_F(HudFrames, TheLostBannerShowsFromTheFrameAfterTheLossUntilSpaceIsHandled) {
  const std::string banner = "You lost!, Press [Space] to restart";
  const SDL_Rect banner_area{200, 300, 880, 100};
  state().ball1.set_position(-3, 300);  // past the blue paddle

  game->run_frame();
  ASSERT_TRUE(state().lost);
  EXPECT_EQ(count_pixels(screen(), banner_area, kRedPixel), 0) << "the frame of the loss";

  // A ball under the banner shows that the banner's glyphs are drawn over it.
  state().ball1.set_position(620, 340);
  game->run_frame();
  SDL_Point corner{};
  {
    SurfacePtr picture{TTF_RenderUTF8_Solid(font.get(), banner.c_str(), SDL_Color{255, 0, 0, 255})};
    corner = {640 - picture->w / 2, 360 - picture->h / 2};
  }
  EXPECT_GT(count_pixels(screen(), {620, 340, 40, 40}, kRedPixel), 0) << "over the ball";
  state().ball1.set_position(600, 400);
  game->run_frame();
  EXPECT_TRUE(shows(font.get(), banner, corner, kRedPixel));

  SDL_Event space = testing::key_down(SDL_SCANCODE_SPACE);
  SDL_PushEvent(&space);
  game->run_frame();
  EXPECT_FALSE(state().lost);
  EXPECT_GT(count_pixels(screen(), banner_area, kRedPixel), 0) << "the frame that handles Space";
  game->run_frame();
  EXPECT_EQ(count_pixels(screen(), banner_area, kRedPixel), 0) << "gone after the restart";
}

}  // namespace
}  // namespace zerrit
