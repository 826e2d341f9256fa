#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "play.h"

namespace zerrit {
namespace {

using testing::bounds_of;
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

  // Every pixel of the words' glyphs has the glyph colour, whatever lies between them.
  ::testing::AssertionResult glyphs_drawn(TTF_Font* with, const std::string& words,
                                          SDL_Point at) const {
    SurfacePtr picture = text(with, words);
    for (int y = 0; y < picture->h; ++y) {
      for (int x = 0; x < picture->w; ++x) {
        if (static_cast<const Uint8*>(picture->pixels)[y * picture->pitch + x] == 0) continue;
        if (!(pixel_at(screen(), at.x + x, at.y + y) == kWhitePixel)) {
          return ::testing::AssertionFailure()
                 << "\"" << words << "\": glyph pixel (" << x << ", " << y << ") is not drawn";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The first glyph pixel of the words, from the picture's corner.
  SDL_Point first_ink(TTF_Font* with, const std::string& words) const {
    SurfacePtr picture = text(with, words);
    for (int y = 0; y < picture->h; ++y) {
      for (int x = 0; x < picture->w; ++x) {
        if (static_cast<const Uint8*>(picture->pixels)[y * picture->pitch + x] != 0) return {x, y};
      }
    }
    return {0, 0};
  }

  // The top-left corner of the words' glyphs together, from the picture's corner.
  SDL_Point ink_corner(TTF_Font* with, const std::string& words) const {
    SurfacePtr picture = text(with, words);
    SDL_Point corner{picture->w, picture->h};
    for (int y = 0; y < picture->h; ++y) {
      for (int x = 0; x < picture->w; ++x) {
        if (static_cast<const Uint8*>(picture->pixels)[y * picture->pitch + x] == 0) continue;
        corner = {std::min(corner.x, x), std::min(corner.y, y)};
      }
    }
    return corner;
  }

  int width_of(TTF_Font* with, const std::string& words) const { return text(with, words)->w; }
  int height_of(TTF_Font* with, const std::string& words) const { return text(with, words)->h; }

  // Where the round-trip label of these words stands: its left edge 20 pixels right of the
  // sound-off mark, its middle on the frame rate's.
  SDL_Point round_trip_corner(const std::string& words) const {
    const SDL_Point mark = centred_corner(fpsfont.get(), "Sound off", 130, 10);
    return {mark.x + width_of(fpsfont.get(), "Sound off") + 20,
            10 - height_of(fpsfont.get(), words) / 2};
  }

  // The game's picture is drawn with the ball well away from the notices and banners.
  void park_the_ball() const {
    state().ball1.set_position(100, 600);
    state().ball1_speed = {0, 0};
  }

  FontPtr font;
  FontPtr fpsfont;
};

std::string round_trip_words(int ms) {
  return "Round trip: " + std::to_string(ms) + " ms";
}

// The round-trip label is put together like the frame rate's: it must match the font's own
// rendering of the whole words for every pair of neighbouring digits, stand still as its
// number changes, and keep clear of the sound-off mark.
TEST_F(HudFrames, TheRoundTripLabelMatchesTheFontsWordsBesideTheFrameRateAndTheSoundOffMark) {
  std::vector<int> round_trips(1200);
  std::iota(round_trips.begin(), round_trips.end(), 0);
  round_trips.insert(round_trips.end(), {9999, 10000, 12345, 67890, 99999, 7, 62});
  const SDL_Rect top_of_band{0, 0, 1280, 25};  // above the other labels
  const std::string fps_words = "FPS: 120";
  const SDL_Point fps_corner = centred_corner(fpsfont.get(), fps_words, 40, 10);
  const SDL_Point mark_corner = centred_corner(fpsfont.get(), "Sound off", 130, 10);
  for (int ms : round_trips) {
    const bool muted = ms % 2 == 1;
    SDL_FillRect(screen(), nullptr, 0);
    game->hud.update(state(), 120);
    game->hud.show_sound_off(muted);
    game->hud.show_round_trip(ms);
    game->hud.draw_labels(Canvas::whole(screen()));
    const std::string words = round_trip_words(ms);
    ASSERT_TRUE(shows(fpsfont.get(), words, round_trip_corner(words)));
    ASSERT_TRUE(shows(fpsfont.get(), fps_words, fps_corner));
    if (muted) {
      ASSERT_TRUE(shows(fpsfont.get(), "Sound off", mark_corner)) << words;
    }
    const int expected_white = glyph_pixels(text(fpsfont.get(), words).get()) +
                               glyph_pixels(text(fpsfont.get(), fps_words).get()) +
                               (muted ? glyph_pixels(text(fpsfont.get(), "Sound off").get()) : 0);
    ASSERT_EQ(count_pixels(screen(), top_of_band, kWhitePixel), expected_white) << words;
  }
}

// The band as it was before any round trip, or after it is hidden again: two games from one
// seed, one of them shown a round trip and a notice for a while, show the same picture after.
TEST_F(HudFrames, WithoutTheRoundTripAndTheNoticeThePictureIsTheOneAGameNeverShownThemDraws) {
  Game plain(
      {.seed = 3, .frame_cap = 0, .font_path = ZERRIT_TEST_FONT, .out = &out, .sound = false});
  // The frame-rate label follows each game's own clock: everything right of it is compared.
  const SDL_Rect top_of_band{100, 0, 1180, 25};
  const SDL_Rect below{0, 25, 1280, 695};
  const auto same_pixels = [&](const SDL_Rect& area) {
    for (int y = area.y; y < area.y + area.h; ++y) {
      for (int x = area.x; x < area.x + area.w; ++x) {
        if (!(pixel_at(screen(), x, y) == pixel_at(plain.screen(), x, y))) {
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
        }
      }
    }
    return ::testing::AssertionSuccess();
  };
  const SDL_Rect beside_the_mark{190, 0, 300, 25};
  for (int frame = 0; frame < 40; ++frame) {
    if (frame == 5) game->hud.show_round_trip(62);
    if (frame == 8)
      game->hud.show_notice("Waiting for the other player on port 47120", "192.168.1.20, 10.0.0.5");
    if (frame == 14) game->hud.show_notice("The other player has left");
    if (frame == 20) game->hud.clear_notice();
    if (frame == 25) game->hud.show_round_trip(std::nullopt);
    game->run_frame();
    plain.run_frame();
    ASSERT_EQ(state(), plain.state) << "the two games play alike";
    const bool round_trip_shown = frame >= 5 && frame < 25;
    const bool notice_shown = frame >= 8 && frame < 20;
    EXPECT_EQ(count_pixels(screen(), beside_the_mark, kWhitePixel) > 0, round_trip_shown)
        << "frame " << frame;
    EXPECT_EQ(same_pixels(top_of_band), !round_trip_shown) << "frame " << frame;
    EXPECT_EQ(same_pixels(below), !notice_shown) << "frame " << frame;
  }
}

struct NoticeCase {
  const char* first_line;
  const char* second_line;
};

// Each line centred across the field, the second a line below the first, the two together
// centred on the field's middle as the pause banner is; shown until cleared.
TEST_F(HudFrames, TheNoticeShowsItsLinesCentredOverTheField) {
  const NoticeCase cases[] = {
      {"Waiting for the other player on port 47120", "192.168.1.20, 10.0.0.5"},
      {"Connecting to 192.168.1.20:47120\u2026", ""},
      {"Waiting for the other player\u2026", ""},
      {"The other player has left", ""},
      {"Short", "A second line wider than the first"},
  };
  const int field_middle = (100 + 720) / 2;
  const int line_skip = TTF_FontLineSkip(font.get());
  park_the_ball();
  for (const NoticeCase& c : cases) {
    const std::string first = c.first_line, second = c.second_line;
    game->hud.show_notice(first, second);
    const int height =
        second.empty() ? height_of(font.get(), first) : line_skip + height_of(font.get(), second);
    const int top = field_middle - height / 2;
    for (int frame = 0; frame < 2; ++frame) {
      game->run_frame();
      EXPECT_TRUE(shows(font.get(), first, {640 - width_of(font.get(), first) / 2, top}))
          << "frame " << frame;
      if (!second.empty()) {
        EXPECT_TRUE(
            shows(font.get(), second, {640 - width_of(font.get(), second) / 2, top + line_skip}))
            << "frame " << frame;
      }
    }
  }
  game->hud.clear_notice();
  game->run_frame();
  EXPECT_EQ(count_pixels(screen(), {0, 300, 1280, 220}, kWhitePixel), 0) << "cleared";
}

TEST_F(HudFrames, TheNoticeIsDrawnOverTheBall) {
  const std::string words = "Waiting for the other player\u2026";
  game->hud.show_notice(words);
  const SDL_Point corner{640 - width_of(font.get(), words) / 2,
                         410 - height_of(font.get(), words) / 2};
  // The ball's black corner on the first glyph pixel: drawn after the notice, it would hide it.
  const SDL_Point ink = first_ink(font.get(), words);
  state().ball1.set_position(corner.x + ink.x, corner.y + ink.y);
  state().ball1_speed = {0, 0};
  game->run_frame();
  ASSERT_EQ(state().ball1.rect.x, corner.x + ink.x) << "the ball was drawn where it was put";
  EXPECT_TRUE(glyphs_drawn(font.get(), words, corner));
}

// A notice shown while a banner is up stands above the banner, clear of it, still centred
// across the field.
TEST_F(HudFrames, ANoticeStandsAboveThePauseAndTheLostBanners) {
  struct BannerCase {
    const char* banner;
    Rgb colour;
    int centre_y;
  };
  const BannerCase banners[] = {{"Paused, press [P] to resume", kWhitePixel, 410},
                                {"You lost!, Press [Space] to restart", kRedPixel, 360}};
  const std::string words = "Waiting for the other player\u2026";
  const SDL_Point ink = ink_corner(font.get(), words);
  game->hud.show_notice(words);
  park_the_ball();
  for (const BannerCase& c : banners) {
    SCOPED_TRACE(c.banner);
    if (c.colour == kRedPixel) {
      SDL_Event p = testing::key_down(SDL_SCANCODE_P);  // resumed from the pause before
      SDL_PushEvent(&p);
      game->run_frame();
      ASSERT_FALSE(state().paused);
      state().ball1.set_position(-3, 300);  // past the blue paddle
    } else {
      SDL_Event p = testing::key_down(SDL_SCANCODE_P);
      SDL_PushEvent(&p);
    }
    game->run_frame();  // hears P, or loses
    ASSERT_TRUE(state().paused || state().lost);
    game->run_frame();
    const SDL_Point banner_corner = centred_corner(font.get(), c.banner, 640, c.centre_y);
    EXPECT_TRUE(shows(font.get(), c.banner, banner_corner, c.colour));
    const SDL_Rect above{0, 100, 1280, banner_corner.y - 100};
    const SDL_Rect seen = bounds_of(screen(), above, kWhitePixel);
    ASSERT_GT(seen.w, 0) << "the notice is above the banner";
    const SDL_Point corner{seen.x - ink.x, seen.y - ink.y};
    EXPECT_EQ(corner.x, 640 - width_of(font.get(), words) / 2);
    EXPECT_TRUE(shows(font.get(), words, corner));
  }
}

// Shown each frame as the game will, the same round trip or notice asks for no drawing: only
// a change, an appearance or a removal is a changed region.
TEST_F(HudFrames, TheRoundTripAndTheNoticeAreRedrawnOnlyWhenTheyChange) {
  struct Step {
    const char* what;
    std::optional<int> round_trip;
    const char* first_line;
    const char* second_line;
    std::size_t regions;
  };
  const Step steps[] = {
      {"nothing yet", std::nullopt, "", "", 0},
      {"a round trip", 62, "", "", 1},
      {"the same round trip", 62, "", "", 0},
      {"another round trip", 63, "", "", 1},
      {"a notice", 63, "Waiting for the other player on port 47120", "", 1},
      {"the same notice", 63, "Waiting for the other player on port 47120", "", 0},
      {"a second line", 63, "Waiting for the other player on port 47120", "10.0.0.5", 1},
      {"the same two lines", 63, "Waiting for the other player on port 47120", "10.0.0.5", 0},
      {"another second line of the same width", 63, "Waiting for the other player on port 47120",
       "10.0.0.6", 1},
      {"the round trip hidden", std::nullopt, "Waiting for the other player on port 47120",
       "10.0.0.6", 1},
      {"the notice cleared", std::nullopt, "", "", 1},
      {"still nothing", std::nullopt, "", "", 0},
  };
  ASSERT_EQ(width_of(font.get(), "10.0.0.5"), width_of(font.get(), "10.0.0.6"));
  game->hud.update(state(), 120);
  ChangedRegions changes;
  Scene first{};
  game->hud.place(first, state());
  changes.note(first);  // the whole picture
  for (const Step& step : steps) {
    game->hud.show_round_trip(step.round_trip);
    game->hud.show_notice(step.first_line, step.second_line);
    Scene scene{};
    game->hud.place(scene, state());
    changes.note(scene);
    EXPECT_EQ(changes.regions().size(), step.regions) << step.what;
  }
}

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
