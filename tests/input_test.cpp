#include "input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "play.h"

namespace zerrit {
namespace {

using testing::key_down;
using testing::key_event;
using testing::key_up;
using testing::play_frame;

struct KeySequence {
  const char* what;
  std::vector<SDL_Event> events;
  int blue_speed, red_speed;
};

TEST(Keyboard, TheNewestKeyWinsAndOnlyItsReleaseStops) {
  const KeySequence sequences[] = {
      {"W moves blue up", {key_down(SDL_SCANCODE_W)}, -2, 0},
      {"S moves blue down", {key_down(SDL_SCANCODE_S)}, 2, 0},
      {"Up moves red up", {key_down(SDL_SCANCODE_UP)}, 0, -2},
      {"Down moves red down", {key_down(SDL_SCANCODE_DOWN)}, 0, 2},
      {"W then S: down", {key_down(SDL_SCANCODE_W), key_down(SDL_SCANCODE_S)}, 2, 0},
      {"W then S, W released: still down",
       {key_down(SDL_SCANCODE_W), key_down(SDL_SCANCODE_S), key_up(SDL_SCANCODE_W)},
       2,
       0},
      {"W then S, both released",
       {key_down(SDL_SCANCODE_W), key_down(SDL_SCANCODE_S), key_up(SDL_SCANCODE_W),
        key_up(SDL_SCANCODE_S)},
       0,
       0},
      {"Down then Up, Down released: still up",
       {key_down(SDL_SCANCODE_DOWN), key_down(SDL_SCANCODE_UP), key_up(SDL_SCANCODE_DOWN)},
       0,
       -2},
      {"the pairs are independent", {key_down(SDL_SCANCODE_W), key_down(SDL_SCANCODE_DOWN)}, -2, 2},
      {"an auto-repeat of the older key does not win back",
       {key_down(SDL_SCANCODE_W), key_down(SDL_SCANCODE_S),
        key_event(SDL_KEYDOWN, SDL_SCANCODE_W, true)},
       2,
       0},
      // Keys go by their place: on AZERTY the W place types z, and the key typing w sits
      // where Z is on a US keyboard.
      {"the W place moves blue up, whatever it types",
       {key_event(SDL_KEYDOWN, SDL_SCANCODE_W, false, SDLK_z)},
       -2,
       0},
      {"w typed by the key at the Z place does nothing",
       {key_event(SDL_KEYDOWN, SDL_SCANCODE_Z, false, SDLK_w)},
       0,
       0},
      {"keys the game does not use change nothing",
       {key_down(SDL_SCANCODE_A), key_down(SDL_SCANCODE_SPACE), key_down(SDL_SCANCODE_LEFT),
        key_up(SDL_SCANCODE_D)},
       0,
       0},
  };
  for (const KeySequence& sequence : sequences) {
    GameState state{1};
    for (const SDL_Event& event : sequence.events) testing::hear(state, event);
    EXPECT_EQ(state.bluepaddle_speed, sequence.blue_speed) << sequence.what;
    EXPECT_EQ(state.redpaddle_speed, sequence.red_speed) << sequence.what;
  }
}

struct LimitCase {
  const char* what;
  SDL_Scancode towards_edge, away;
  bool blue;
  int stops_at_top;  // the paddle's top where it comes to rest
};

TEST(Keyboard, PaddlesStopTwoPixelsPastTheFieldAndOnlyComeBack) {
  const LimitCase cases[] = {
      {"blue up", SDL_SCANCODE_W, SDL_SCANCODE_S, true, 98},
      {"blue down", SDL_SCANCODE_S, SDL_SCANCODE_W, true, 622},
      {"red up", SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, false, 98},
      {"red down", SDL_SCANCODE_DOWN, SDL_SCANCODE_UP, false, 622},
  };
  for (const LimitCase& c : cases) {
    GameState state{1};
    state.ball1_speed = {0, 0};  // keep the ball from ending the game meanwhile
    std::ostringstream out;
    const Paddle& paddle = c.blue ? state.bluepaddle : state.redpaddle;
    const int& speed = c.blue ? state.bluepaddle_speed : state.redpaddle_speed;
    const SDL_Event press = key_down(c.towards_edge);
    play_frame(state, out, std::span(&press, 1));
    for (int frame = 0; frame < 400; ++frame) play_frame(state, out);
    EXPECT_EQ(paddle.rect.top(), c.stops_at_top) << c.what;
    EXPECT_EQ(speed, 0) << c.what;

    const SDL_Event again[] = {key_up(c.towards_edge), key_down(c.towards_edge)};
    play_frame(state, out, again);
    play_frame(state, out);
    EXPECT_EQ(paddle.rect.top(), c.stops_at_top) << c.what << ": the key towards the edge fails";

    const SDL_Event back[] = {key_up(c.towards_edge), key_down(c.away)};
    play_frame(state, out, back);
    play_frame(state, out);
    EXPECT_EQ(std::abs(paddle.rect.top() - c.stops_at_top), 2) << c.what << ": the other key";
  }
}

struct RefusalCase {
  bool blue;
  SDL_Scancode key;
  int top;  // the paddle's top when the key goes down
  int speed_after;
};

TEST(Keyboard, AKeyTowardsAnEdgeIsRefusedOnlyPastTheField) {
  // Up is accepted with the top exactly at 100 and down with the bottom exactly at 720.
  const RefusalCase cases[] = {
      {true, SDL_SCANCODE_W, 100, -2},    {true, SDL_SCANCODE_W, 99, 0},
      {true, SDL_SCANCODE_S, 620, 2},     {true, SDL_SCANCODE_S, 621, 0},
      {false, SDL_SCANCODE_UP, 100, -2},  {false, SDL_SCANCODE_UP, 99, 0},
      {false, SDL_SCANCODE_DOWN, 620, 2}, {false, SDL_SCANCODE_DOWN, 621, 0},
  };
  for (const RefusalCase& c : cases) {
    GameState state{1};
    Paddle& paddle = c.blue ? state.bluepaddle : state.redpaddle;
    paddle.position(paddle.rect.x, c.top);
    testing::hear(state, key_down(c.key));
    EXPECT_EQ(c.blue ? state.bluepaddle_speed : state.redpaddle_speed, c.speed_after)
        << SDL_GetScancodeName(c.key) << " with the top at " << c.top;
    EXPECT_EQ(c.blue ? state.redpaddle_speed : state.bluepaddle_speed, 0);
  }
}

TEST(Keyboard, WhileLostOnlySpaceCountsAndItRestarts) {
  GameState state{1};
  state.bluepaddle_speed = -2;
  state.lost = true;
  state.score = 9;
  for (const SDL_Event& event :
       {key_down(SDL_SCANCODE_S), key_up(SDL_SCANCODE_W), key_down(SDL_SCANCODE_UP),
        key_event(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true)}) {
    testing::hear(state, event);
  }
  EXPECT_EQ(state.bluepaddle_speed, -2) << "a key-up while lost leaves the paddle moving";
  EXPECT_EQ(state.redpaddle_speed, 0);
  EXPECT_TRUE(state.lost) << "an auto-repeated Space is not a new press";
  EXPECT_EQ(state.highscore, 0);

  state.bluepaddle.position(0, 98);
  state.redpaddle.position(1270, 622);
  testing::hear(state, key_down(SDL_SCANCODE_SPACE));
  EXPECT_FALSE(state.lost);
  EXPECT_EQ(state.bluepaddle.rect.x, 0);
  EXPECT_EQ(state.bluepaddle.rect.y, 200) << "both paddles back at their start";
  EXPECT_EQ(state.redpaddle.rect.x, 1270);
  EXPECT_EQ(state.redpaddle.rect.y, 200);
  EXPECT_EQ(state.highscore, 9);
  EXPECT_EQ(state.score, 0);
  EXPECT_EQ(state.ball1_speed, (Velocity{2, 2}));
  EXPECT_EQ(state.ball1.rect.x, 640);

  // Events after the restart in the same batch are handled as in play.
  testing::hear(state, key_down(SDL_SCANCODE_DOWN));
  EXPECT_EQ(state.redpaddle_speed, 2);
}

TEST(Keyboard, SpaceWhilePlayingChangesNothing) {
  GameState state{1};
  state.score = 4;
  state.ball1.set_position(300, 300);
  testing::hear(state, key_down(SDL_SCANCODE_SPACE));
  EXPECT_EQ(state.score, 4);
  EXPECT_EQ(state.highscore, 0);
  EXPECT_EQ(state.ball1.rect.x, 300);
}

TEST(Keyboard, ACloseRequestThenSpaceWhileLostStillRestarts) {
  GameState state{1};
  state.lost = true;
  state.score = 3;
  testing::hear(state, testing::quit_request());
  testing::hear(state, key_down(SDL_SCANCODE_SPACE));
  EXPECT_FALSE(state.running);
  EXPECT_FALSE(state.lost);
  EXPECT_EQ(state.highscore, 3);
}

}  // namespace
}  // namespace zerrit
