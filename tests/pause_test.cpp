#include "pause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

#include "game_fixture.h"
#include "play.h"

namespace zerrit {
namespace {

using testing::key_down;
using testing::key_up;
using testing::window_event;

TEST(Pause, AtTheResumeWhatIsHeldSteersAndWhatWasLetGoDoesNot) {
  GameState state{1};
  testing::hear(state, key_down(SDL_SCANCODE_W));
  testing::hear(state, key_down(SDL_SCANCODE_P));
  ASSERT_TRUE(state.paused);
  testing::hear(state, key_up(SDL_SCANCODE_W));
  testing::hear(state, key_down(SDL_SCANCODE_DOWN));
  testing::hear(state, key_down(SDL_SCANCODE_UP));
  testing::hear(state, key_down(SDL_SCANCODE_S));
  testing::hear(state, key_up(SDL_SCANCODE_S));
  EXPECT_EQ(state.redpaddle_speed, 0) << "a press waits while paused";
  testing::hear(state, key_down(SDL_SCANCODE_P));
  EXPECT_FALSE(state.paused);
  EXPECT_EQ(state.bluepaddle_speed, 0) << "W let go and S pressed and let go during the pause";
  EXPECT_EQ(state.redpaddle_speed, -2) << "Down and Up held at the resume: the newer wins";
  testing::hear(state, key_up(SDL_SCANCODE_DOWN));
  EXPECT_EQ(state.redpaddle_speed, -2) << "letting go of the older changes nothing";
  testing::hear(state, key_up(SDL_SCANCODE_UP));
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
    for (const SDL_Event& event : c.events) testing::hear(state, event);
    EXPECT_EQ(state.paused, c.paused_after) << c.what;

    // The same inputs as one frame's commands: the step tells the pause it began.
    GameState stepped{1};
    stepped.lost = c.lost;
    std::ostringstream out;
    const FrameEvents events = testing::play_frame(stepped, out, c.events);
    EXPECT_EQ(stepped.paused, c.paused_after) << c.what << ", in one frame";
    EXPECT_EQ(events.paused, c.paused_after) << c.what << ": the pause told";
    EXPECT_FALSE(events.resumed) << c.what;
  }
}

TEST(Pause, TheStepTellsTheResumeOnlyWhenTheFrameEndsInPlay) {
  const struct {
    const char* what;
    std::vector<SDL_Event> events;
    bool resumed;
  } cases[] = {
      {"P resumes", {key_down(SDL_SCANCODE_P)}, true},
      {"P twice pauses again", {key_down(SDL_SCANCODE_P), key_down(SDL_SCANCODE_P)}, false},
      {"a window event is no resume", {window_event(SDL_WINDOWEVENT_RESTORED)}, false},
  };
  for (const auto& c : cases) {
    GameState state{1};
    state.paused = true;
    std::ostringstream out;
    const FrameEvents events = testing::play_frame(state, out, c.events);
    EXPECT_EQ(events.resumed, c.resumed) << c.what;
    EXPECT_EQ(state.paused, !c.resumed) << c.what;
    EXPECT_FALSE(events.paused) << c.what << ": paused already at the frame's start";
  }
}

TEST(Pause, PressesThatWaitedDuringOnePauseAreGoneAfterItsResume) {
  GameState state{1};
  testing::hear(state, key_down(SDL_SCANCODE_P));
  testing::hear(state, key_down(SDL_SCANCODE_S));  // held from here on
  testing::hear(state, key_down(SDL_SCANCODE_P));
  ASSERT_EQ(state.bluepaddle_speed, 2) << "S, held at the resume, steers";
  testing::hear(state, key_down(SDL_SCANCODE_W));
  testing::hear(state, key_down(SDL_SCANCODE_P));
  testing::hear(state, key_down(SDL_SCANCODE_P));
  EXPECT_EQ(state.bluepaddle_speed, -2) << "S, still held, does not steer again over W, the newer";
}

// The keyboard's comings and goings, frame by frame: each inner list is one frame's events.
struct KeyboardFocusCase {
  const char* what;
  std::vector<std::vector<SDL_Event>> frames;
  bool paused_after;
};

TEST(KeyboardFocus, PausesOnlyWhenAFramesEventsEndWithoutTheKeyboard) {
  const SDL_Event lost = window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  const SDL_Event gained = window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  const SDL_Event p = key_down(SDL_SCANCODE_P);
  const KeyboardFocusCase cases[] = {
      {"losing the keyboard pauses", {{lost}}, true},
      {"lost and given back in one frame's events, as a compositor does when a keyboard is "
       "added or the layout changes",
       {{lost, gained}},
       false},
      {"handed round twice in one frame", {{lost, gained, lost, gained}}, false},
      {"given back and lost again in one frame", {{lost, gained, lost}}, true},
      {"keys let go between the loss and the return",
       {{lost, key_up(SDL_SCANCODE_W), gained}},
       false},
      {"back only in the next frame: paused, and getting it back does not resume",
       {{lost}, {gained}},
       true},
      {"a loss while paused is spent there: the resume holds", {{p}, {lost}, {p}}, false},
      {"the same frames without the loss", {{p}, {}, {p}}, false},
  };
  for (const KeyboardFocusCase& c : cases) {
    GameState state{1};
    std::ostringstream out;
    for (const std::vector<SDL_Event>& frame : c.frames) testing::play_frame(state, out, frame);
    EXPECT_EQ(state.paused, c.paused_after) << c.what;
  }
  GameState lost_game{1};
  lost_game.lost = true;
  std::ostringstream out;
  testing::play_frame(lost_game, out, std::vector{lost});
  EXPECT_FALSE(lost_game.paused) << "a lost game has nothing to hold still";
}

using KeyboardFocusFrames = testing::RealGame;

// Through SDL's own queue and the game's frames, awake and paused alike.
TEST_F(KeyboardFocusFrames, TheGameWeighsEachFramesEventsAsAWhole) {
  const Uint32 id = SDL_GetWindowID(game->window.get());
  SDL_Event lost = window_event(SDL_WINDOWEVENT_FOCUS_LOST, id);
  SDL_Event gained = window_event(SDL_WINDOWEVENT_FOCUS_GAINED, id);
  game->run_frame();
  SDL_PushEvent(&lost);
  SDL_PushEvent(&gained);
  game->run_frame();
  EXPECT_FALSE(state().paused) << "the keyboard handed round within one frame";
  SDL_PushEvent(&lost);
  game->run_frame();
  EXPECT_TRUE(state().paused) << "the keyboard gone at the frame's end";
}

TEST(Pause, TheCloseRequestIsHeardWhilePaused) {
  GameState state{1};
  testing::hear(state, key_down(SDL_SCANCODE_P));
  testing::hear(state, testing::quit_request());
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

using Clock = FrameClock::Clock;
using namespace std::chrono_literals;

// Where the pause banner stands.
constexpr SDL_Rect kBannerArea{200, 380, 880, 60};

// A game capped as played, on a clock of its own: the frame clock's sleeps end at their
// deadlines (late once, when asked), and a paused wait that finds no event lasts its whole
// time. The clock runs an hour ahead of the real one, which times the presents, so that only
// the deadlines decide when frames end.
class ClockedGame {
 public:
  explicit ClockedGame(OpenBackend backend = nullptr) : backend(backend) {}

  void pause() {
    SDL_Event p = key_down(SDL_SCANCODE_P);
    SDL_PushEvent(&p);
    game.run_frame();  // hears P
    game.run_frame();  // shows the paused picture
  }
  // Paused frames until this much of the clock's time has passed.
  void stay_paused_for(Clock::duration how_long) {
    const Clock::time_point until = now + how_long;
    for (int wake = 0; wake < 10'000 && now < until; ++wake) game.run_frame();
  }

  OpenBackend backend = nullptr;
  Clock::time_point now = Clock::now() + 1h;
  Clock::duration late{};  // how late the next sleep wakes
  int sleeps = 0;
  std::vector<int> waits;  // each paused wait's longest time, in milliseconds
  std::ostringstream out;
  Game game{{.seed = 3,
             .font_path = ZERRIT_TEST_FONT,
             .out = &out,
             .now = [this] { return now; },
             .sleep =
                 [this](Clock::time_point deadline) {
                   ++sleeps;
                   now = std::max(now, deadline) + late;
                   late = {};
                 },
             .wait_event =
                 [this](SDL_Event* event, int timeout_ms) {
                   waits.push_back(timeout_ms);
                   if (SDL_PollEvent(event)) return 1;
                   now += std::chrono::milliseconds(timeout_ms);
                   return 0;
                 },
             .backend = backend,
             .sound = false}};
};

TEST(PausedGame, SleepsWithoutPresentingShowsItsPictureOnAnExposeAndResumesAtOnce) {
  ClockedGame paused;
  Game& game = paused.game;
  int presents = 0;
  game.presenter.on_present = [&presents] { ++presents; };
  for (int frame = 0; frame < 12; ++frame) game.run_frame();
  SDL_Event p = key_down(SDL_SCANCODE_P);
  SDL_PushEvent(&p);
  game.run_frame();  // hears P
  const int presents_playing = presents;
  game.run_frame();  // shows the paused picture
  ASSERT_TRUE(game.state.paused);
  EXPECT_EQ(presents, presents_playing + 1) << "the paused picture is presented before the sleep";
  EXPECT_GT(testing::count_pixels(game.screen(), kBannerArea, testing::kWhitePixel), 200)
      << "the pause banner";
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
  EXPECT_FALSE(game.state.paused) << "P is heard in the wait that finds it";
  game.run_frame();
  EXPECT_EQ(game.state.ball1.rect.x, ball_x + 2) << "play goes on from the next frame";
  EXPECT_EQ(presents, presents_paused + 2);
}

// The window's own pixels, on a window system that still holds every buffer when the first
// paused picture is drawn (a Wayland compositor busy elsewhere), and lets one go by the next
// frame.
class BusyAtThePause final : public Backend {
 public:
  explicit BusyAtThePause(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}
  static std::unique_ptr<Backend> open(SDL_Window* window, WindowSystem& system,
                                       UpdateWindow update_window) {
    return std::make_unique<BusyAtThePause>(open_window_pixels(window, system, update_window));
  }

  void resize() override { backend_->resize(); }
  SDL_Surface* direct_picture() const override { return nullptr; }
  Uint32 pixel_format() const override { return backend_->pixel_format(); }
  bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
            bool everything) override {
    // More white where the banner stands than the whole ball could make.
    const bool banner = testing::count_pixels(const_cast<SDL_Surface*>(&picture), kBannerArea,
                                              testing::kWhitePixel) > 40 * 40;
    if (banner && !refused_) {
      refused_ = true;
      return false;
    }
    return backend_->draw(picture, changed, everything);
  }
  bool show() override { return backend_->show(); }

 private:
  std::unique_ptr<Backend> backend_;
  bool refused_ = false;
};

TEST(PausedGame, APausedPictureWithNowhereToDrawYetIsShownBeforeTheSleep) {
  ClockedGame paused{BusyAtThePause::open};
  Game& game = paused.game;
  int presents = 0;
  game.presenter.on_present = [&presents] { ++presents; };
  for (int frame = 0; frame < 12; ++frame) game.run_frame();
  const int presents_playing = presents;
  paused.pause();
  ASSERT_TRUE(game.state.paused);
  ASSERT_EQ(presents, presents_playing + 1) << "the frame that heard P; the banner had to wait";
  ASSERT_TRUE(paused.waits.empty());

  game.run_frame();
  EXPECT_EQ(presents, presents_playing + 2) << "the paused picture, drawn once there is room";
  EXPECT_TRUE(paused.waits.empty()) << "no sleep before it is shown";
  paused.stay_paused_for(2s);
  EXPECT_FALSE(paused.waits.empty()) << "then the paused game sleeps";
  EXPECT_EQ(presents, presents_playing + 2);
}

TEST(PausedGame, MWhilePausedIsToldInTheBandAtOnceAndTheGameSleepsOn) {
  ClockedGame paused;
  Game& game = paused.game;
  int presents = 0;
  game.presenter.on_present = [&presents] { ++presents; };
  for (int frame = 0; frame < 12; ++frame) game.run_frame();
  paused.pause();
  paused.stay_paused_for(1s);
  const int presents_paused = presents;
  for (const bool muted : {true, false}) {
    SDL_Event m = key_down(SDL_SCANCODE_M);
    SDL_PushEvent(&m);
    game.run_frame();  // the paused wait hears M
    ASSERT_EQ(game.sound.muted(), muted);
    paused.stay_paused_for(2s);
    EXPECT_TRUE(game.state.paused);
    const int mark =
        testing::count_pixels(game.screen(), testing::kSoundOffArea, testing::kWhitePixel);
    if (muted) {
      EXPECT_GT(mark, 50) << "the mark shows though the game is paused";
    } else {
      EXPECT_EQ(mark, 0) << "and goes when M is pressed again";
    }
  }
  EXPECT_EQ(presents, presents_paused + 2) << "one frame for each press, then the sleep again";
}

struct WakeCase {
  const char* what;
  bool controller;
  std::size_t wakes;  // in ten seconds
};

TEST(PausedGame, WakesTwiceASecondOrEveryFrameIntervalWithAControllerAndPlaysNoFrame) {
  const WakeCase cases[] = {
      {"nothing plugged in", false, 20},
      {"a controller, which SDL polls itself", true, 1250},  // every 8 ms
  };
  for (const WakeCase& c : cases) {
    ClockedGame paused;
    const int controller =
        c.controller ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0) : -1;
    for (int frame = 0; frame < 5; ++frame) paused.game.run_frame();
    paused.pause();
    const int sleeps = paused.sleeps;
    paused.waits.clear();
    paused.stay_paused_for(10s);
    EXPECT_EQ(paused.waits.size(), c.wakes) << c.what;
    EXPECT_EQ(paused.sleeps, sleeps) << c.what << ": no frame is played while paused";
    EXPECT_TRUE(paused.game.state.paused);
    if (controller >= 0) SDL_JoystickDetachVirtual(controller);
  }
}

TEST(PausedGame, TheRateLabelKeepsTheRateBeforeThePauseUntilTenNewIntervals) {
  ClockedGame paused;
  for (int frame = 0; frame < 30; ++frame) paused.game.run_frame();
  SDL_Event p = key_down(SDL_SCANCODE_P);
  SDL_PushEvent(&p);
  paused.game.run_frame();
  paused.late = 3ms;
  paused.game.run_frame();  // the paused picture, 3 ms late: ten intervals read 116 a second
  ASSERT_TRUE(paused.game.state.paused);
  ASSERT_EQ(rounded_fps(paused.game.clock.fps()), 116);
  paused.stay_paused_for(2s);
  SDL_PushEvent(&p);
  paused.game.run_frame();
  ASSERT_FALSE(paused.game.state.paused);
  std::vector<int> labels;  // what each frame after the resume leaves for the next to show
  for (int frame = 0; frame < 11; ++frame) {
    paused.game.run_frame();
    labels.push_back(rounded_fps(paused.game.clock.fps()));
  }
  std::vector<int> expected(10, 116);
  expected.push_back(120);  // ten new intervals, at the cap
  EXPECT_EQ(labels, expected);
}

struct ResumeCase {
  const char* what;
  Clock::duration paused_for;
};

TEST(PausedGame, TheClockStartsAfreshAtTheResume) {
  const ResumeCase cases[] = {
      {"P and P again 50 ms later", 50ms},
      {"a pause a little longer than ten intervals", 90ms},
      {"a pause of two seconds", 2s},
  };
  constexpr auto kInterval = std::chrono::nanoseconds(1'000'000'000LL / kFrameCap);
  for (const ResumeCase& c : cases) {
    ClockedGame paused;
    for (int frame = 0; frame < 30; ++frame) paused.game.run_frame();
    paused.pause();
    ASSERT_TRUE(paused.game.shown_paused) << c.what;
    paused.now += c.paused_for;  // the player's time before P again
    const Clock::time_point resumed_at = paused.now;
    SDL_Event p = key_down(SDL_SCANCODE_P);
    SDL_PushEvent(&p);
    paused.game.run_frame();  // the wait hears P
    ASSERT_FALSE(paused.game.state.paused) << c.what;
    paused.game.run_frame();
    EXPECT_EQ(paused.now - resumed_at, kInterval)
        << c.what << ": the first frame after the resume ends one interval after it";
    std::vector<int> labels{rounded_fps(paused.game.clock.fps())};
    for (int frame = 0; frame < 10; ++frame) {
      paused.game.run_frame();
      labels.push_back(rounded_fps(paused.game.clock.fps()));
    }
    EXPECT_EQ(labels, std::vector<int>(11, 120))
        << c.what << ": the time slept through is no frame interval";
  }
}

}  // namespace
}  // namespace zerrit
