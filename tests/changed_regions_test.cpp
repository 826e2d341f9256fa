// The picture on screen is, every frame, exactly what a full fill-and-redraw would give: two
// games from one seed, fed the same events and the same clock, one filling and presenting only
// what changed, the other everything, must show the same pixels after every frame.
#include "changed_regions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "backend.h"
#include "game.h"
#include "play.h"
#include "scaler.h"
#include "sdl_handles.h"

namespace zerrit {
namespace {

using std::chrono::microseconds;

// A clock that moves on by a pattern of intervals, so the frame-rate label shows rates of
// two, three and four digits in turn.
class PatternClock {
 public:
  FrameClock::Now source() {
    return [this] {
      const microseconds steps[] = {microseconds(8'333), microseconds(1'000), microseconds(12'000),
                                    microseconds(9'000)};
      now_ += steps[(calls_++ / 150) % std::size(steps)];
      return now_;
    };
  }

 private:
  FrameClock::Clock::time_point now_{};
  long long calls_ = 0;
};

// What a window shows, under this name in its window data where a test's backend keeps it.
constexpr const char* kShownPixels = "zerrit shown pixels";

// The window's own pixels as a screen of two bytes a pixel has them (X11 at 15 and 16 bits),
// which SDL's dummy driver never gives: pixels of the window's size in that format, which
// the picture is scaled into region by region, as on such a screen.
template <Uint32 kFormat>
class TwoBytePixels final : public Backend {
 public:
  explicit TwoBytePixels(SDL_Window* window) : window_(window) {}
  static std::unique_ptr<Backend> open(SDL_Window* window, WindowSystem&, UpdateWindow) {
    return std::make_unique<TwoBytePixels>(window);
  }

  void resize() override {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    pixels_ = make_surface(width, height, kFormat);
    SDL_SetWindowData(window_, kShownPixels, pixels_.get());
    scaler_.fit(width, height);
  }
  Uint32 pixel_format() const override { return kFormat; }
  bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
            bool everything) override {
    if (everything) {
      scaler_.draw_whole(picture, *pixels_);
    } else {
      for (const SDL_Rect& region : changed) scaler_.draw(picture, *pixels_, region);
    }
    return true;
  }
  // The other game's frame may take this window's size change from the queue: pixels of the
  // old size fail to show, as the window's own do, and the frame is drawn again at the new one.
  bool show() override {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return width == pixels_->w && height == pixels_->h;
  }

 private:
  SDL_Window* window_;
  SurfacePtr pixels_;
  Scaler scaler_;
};

struct Pair {
  explicit Pair(unsigned seed, OpenBackend backend = nullptr)
      : regions({.seed = seed,
                 .frame_cap = 0,
                 .font_path = ZERRIT_TEST_FONT,
                 .out = &out,
                 .now = regions_clock.source(),
                 .backend = backend}),
        whole({.seed = seed,
               .frame_cap = 0,
               .font_path = ZERRIT_TEST_FONT,
               .out = &out,
               .whole_frames = true,
               .now = whole_clock.source(),
               .backend = backend,
               .sound = false}) {}  // one audio device for the two

  // Both games play one frame on the same events.
  void frame(std::span<const SDL_Event> events) {
    for (Game* game : {&regions, &whole}) {
      for (SDL_Event event : events) SDL_PushEvent(&event);
      game->run_frame();
    }
  }

  void resize(int width, int height) {
    SDL_SetWindowSize(regions.window.get(), width, height);
    SDL_SetWindowSize(whole.window.get(), width, height);
  }

  // What the game's window shows.
  static SDL_Surface* shown(const Game& game) {
    SDL_Window* window = game.window.get();
    if (auto* own = static_cast<SDL_Surface*>(SDL_GetWindowData(window, kShownPixels))) {
      return own;
    }
    return SDL_GetWindowSurface(window);
  }

  // The first row where the two windows differ, or -1.
  int first_different_row() {
    SDL_Surface* a = shown(regions);
    SDL_Surface* b = shown(whole);
    if (a->w != b->w || a->h != b->h) return 0;
    const std::size_t bytes = static_cast<std::size_t>(a->w) * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y) {
      if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                      static_cast<const Uint8*>(b->pixels) + y * b->pitch, bytes) != 0) {
        return y;
      }
    }
    return -1;
  }

  std::ostringstream out;
  PatternClock regions_clock, whole_clock;
  Game regions, whole;
};

// Players who follow the ball, start again after a loss, and pause now and then.
std::vector<SDL_Event> players_events(const GameState& state, long long frame,
                                      testing::FollowingPlayers& followers) {
  const auto keys = followers.keys_for(state);
  std::vector<SDL_Event> events(keys.begin(), keys.end());
  if (state.lost && frame % 40 == 0) events.push_back(testing::key_down(SDL_SCANCODE_SPACE));
  if (frame % 2500 == 1000 || frame % 2500 == 1060) {
    events.push_back(testing::key_down(SDL_SCANCODE_P));
    events.push_back(testing::key_up(SDL_SCANCODE_P));
  }
  // Sound off during a pause, on again in play.
  if (frame % 2500 == 1030 || frame % 2500 == 1700) {
    events.push_back(testing::key_down(SDL_SCANCODE_M));
    events.push_back(testing::key_up(SDL_SCANCODE_M));
  }
  return events;
}

struct NoticeAt {
  long long frame;  // of each 2500
  const char* first_line;
  const char* second_line = "";
};
constexpr NoticeAt kNotices[] = {
    {1040, "Waiting for the other player on port 47120", "192.168.1.20, 10.0.0.5"},
    {1050, "Waiting for the other player\u2026"},
    {1100, "Connecting to 192.168.1.20:47120\u2026"},
    {1150, "Waiting for the other player on port 47120", "10.0.0.5"},
    {1200, "Waiting for the other player on port 47120", "10.0.0.6"},  // as wide, other digits
    {1260, "The other player has left"},
    {2400, ""},  // cleared
};

// What an online game shows, in both games: the round trip, changing every few frames, and
// notices of one line and two coming, changing and going, through a pause and in play.
void show_online_state(Pair& games, long long frame) {
  const long long at = frame % 2500;
  for (Game* game : {&games.regions, &games.whole}) {
    Hud& hud = game->hud;
    if (at >= 1045 && at < 1400) {
      hud.show_round_trip(at % 600 < 300 ? 40 + at / 7 % 30 : 1000 + at);
    } else {
      hud.show_round_trip(std::nullopt);
    }
    for (const NoticeAt& notice : kNotices) {
      if (at == notice.frame) hud.show_notice(notice.first_line, notice.second_line);
    }
  }
}

TEST(ChangedRegions, EveryFrameShowsWhatAFullRedrawWould) {
  Pair games(7);
  testing::FollowingPlayers followers;
  int level_ups = 0, losses = 0, restarts = 0, pauses = 0, score_to_10 = 0, score_to_100 = 0;
  int mutes = 0, notices_over_a_pause = 0, notices_over_play = 0, notices_over_a_loss = 0;
  for (long long frame = 0; frame < 20000; ++frame) {
    GameState& state = games.regions.state;
    if (frame == 12000) {
      // A long game, so the score label grows to three digits.
      for (Game* game : {&games.regions, &games.whole}) game->state.score = 98;
    }
    const bool was_lost = state.lost, was_paused = state.paused;
    const bool was_muted = games.regions.sound.muted();
    const int was_level = state.level, was_score = state.score;
    show_online_state(games, frame);
    Scene placed{};
    games.regions.hud.place(placed, state);
    if (placed[kNoticeElement].at.w > 0) {
      notices_over_a_pause += state.paused;
      notices_over_a_loss += state.lost;
      notices_over_play += !state.paused && !state.lost;
    }
    games.frame(players_events(state, frame, followers));
    mutes += !was_muted && games.regions.sound.muted();
    level_ups += was_level == 1 && state.level == 2;
    losses += !was_lost && state.lost;
    restarts += was_lost && !state.lost;
    pauses += !was_paused && state.paused;
    score_to_10 += was_score == 9 && state.score == 10;
    score_to_100 += was_score == 99 && state.score == 100;
    const int row = games.first_different_row();
    ASSERT_EQ(row, -1) << "frame " << frame << ": the picture differs from a full redraw at row "
                       << row;
    ASSERT_EQ(state.score, games.whole.state.score) << "the two games play alike";
  }
  EXPECT_GT(level_ups, 0);
  EXPECT_GT(losses, 1);
  EXPECT_GT(restarts, 1);
  EXPECT_GT(pauses, 1);
  EXPECT_GT(mutes, 1);
  EXPECT_GT(score_to_10, 0);
  EXPECT_GT(score_to_100, 0);
  EXPECT_GT(notices_over_a_pause, 0);
  EXPECT_GT(notices_over_a_loss, 0);
  EXPECT_GT(notices_over_play, 0);
}

// Plays the pair a few hundred frames at each size in turn, each frame compared with the full
// redraw: a full redraw of the larger sizes is slow.
void play_at_sizes(Pair& games, std::span<const SDL_Point> sizes, const char* what) {
  testing::FollowingPlayers followers;
  constexpr long long kFramesAtEachSize = 300;
  for (long long frame = 0; frame < kFramesAtEachSize * std::ssize(sizes); ++frame) {
    const SDL_Point& size = sizes[static_cast<std::size_t>(frame / kFramesAtEachSize)];
    if (frame % kFramesAtEachSize == 50) games.resize(size.x, size.y);
    show_online_state(games, frame);
    games.frame(players_events(games.regions.state, frame, followers));
    const int row = games.first_different_row();
    ASSERT_EQ(row, -1) << what << ", frame " << frame << ": differs from a full redraw at row "
                       << row;
    if (frame % kFramesAtEachSize == kFramesAtEachSize - 1) {
      const SDL_Surface* shown = Pair::shown(games.regions);
      ASSERT_EQ(shown->w, size.x) << what;
      ASSERT_EQ(shown->h, size.y) << what;
    }
  }
}

TEST(ChangedRegions, ScaledWindowsShowWhatAFullRedrawWould) {
  Pair games(3);
  const SDL_Point sizes[] = {{1000, 1000}, {2560, 1440}, {800, 600}, {1280, 720}, {1917, 1203}};
  play_at_sizes(games, sizes, "the window's own pixels");
}

struct DepthCase {
  const char* what;
  OpenBackend backend;
};

// Two bytes a pixel: the scaler copies pixels its own way for them.
TEST(ChangedRegions, AtFifteenAndSixteenBitsScaledWindowsShowWhatAFullRedrawWould) {
  const DepthCase cases[] = {
      {"15 bits", TwoBytePixels<SDL_PIXELFORMAT_RGB555>::open},
      {"16 bits", TwoBytePixels<SDL_PIXELFORMAT_RGB565>::open},
  };
  const SDL_Point sizes[] = {{800, 600}, {1920, 1080}};
  for (const DepthCase& c : cases) {
    Pair games(3, c.backend);
    ASSERT_EQ(games.regions.screen()->format->BytesPerPixel, 2) << c.what;
    play_at_sizes(games, sizes, c.what);
  }
}

}  // namespace
}  // namespace zerrit
