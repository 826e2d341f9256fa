#include "rules.h"

#include <array>
#include <optional>

namespace zerrit {
namespace {

struct SpeedUp {
  int score;
  double factor;
};

// A return at score 20 speeds up the ball that made it, whichever ball that is.
constexpr std::array<SpeedUp, 6> kBall1SpeedUps{{
    {2, 1.25},
    {4, 1.25},
    {6, 1.25},
    {8, 1.25},
    {10, 1.5},
    {kBall2SpeedUpScore, 1.25},
}};

// The paddle returning the ball, if any. A ball whose edge is already at the window's edge is
// past the paddle's face: no return.
std::optional<Side> returning_paddle(const Ball& ball, const GameState& state) {
  if (ball.rect.left() > kFieldLeft && collide(ball, state.bluepaddle)) return Side::blue;
  if (collide(ball, state.redpaddle) && ball.rect.right() < kFieldRight) return Side::red;
  return std::nullopt;
}

bool past_a_paddle(const Ball& ball) {
  return ball.rect.left() < kFieldLeft || ball.rect.right() > kFieldRight;
}

// At the top, the bottom or on a paddle, the ball's vertical speed reverses. Only the top and
// the bottom are told as a bounce, and not for a ball returned in the same frame: its return
// is what is heard.
void bounce(const Ball& ball, Velocity& speed, bool returned, const GameState& state,
            FrameEvents& events) {
  const bool off_the_edge = ball.rect.top() <= kFieldTop || ball.rect.bottom() >= kFieldBottom;
  if (!off_the_edge && !collide(ball, state.redpaddle) && !collide(ball, state.bluepaddle)) {
    return;
  }
  speed.vy = -speed.vy;
  if (off_the_edge && !returned) {
    events.add_bounce((ball.rect.x + ball.rect.w / 2.0) / kWindowWidth);
  }
}

}  // namespace

double ball1_speedup(int score) {
  for (const SpeedUp& speedup : kBall1SpeedUps) {
    if (speedup.score == score) return speedup.factor;
  }
  return 1.0;
}

FrameEvents apply_ball_rules(GameState& state, const RandomDraw& draw) {
  FrameEvents events;
  const std::optional<Side> ball1_returner = returning_paddle(state.ball1, state);
  if (ball1_returner) {
    ++state.score;
    if (state.score == kLevelUpScore) {
      // Both balls start afresh: this return speeds nothing up.
      events.add_return(*ball1_returner, false);
      events.level_up = true;
      level2(state, draw);
    } else {
      const double factor = ball1_speedup(state.score);
      state.ball1_speed.vx = -state.ball1_speed.vx * factor;
      events.add_return(*ball1_returner, factor > 1);
    }
  }

  std::optional<Side> ball2_returner;
  if (state.level == 2) ball2_returner = returning_paddle(*state.ball2, state);
  if (ball2_returner) {
    ++state.score;
    const double factor = state.score == kBall2SpeedUpScore ? 1.25 : 1.0;
    state.ball2_speed.vx = -state.ball2_speed.vx * factor;
    events.add_return(*ball2_returner, factor > 1);
  }

  // Either ball getting past a paddle ends the game; a lost ball never flies on off-screen.
  if (past_a_paddle(state.ball1) || (state.level == 2 && past_a_paddle(*state.ball2))) {
    state.ball1_speed = {0, 0};
    if (state.level == 2) {
      state.ball2_speed = {0, 0};
      state.ball2->set_position(700, 400);
    }
    state.ball1.set_position(600, 400);
    state.lost = true;
    events.loss = true;
  }

  bounce(state.ball1, state.ball1_speed, ball1_returner.has_value(), state, events);
  if (state.level == 2) {
    bounce(*state.ball2, state.ball2_speed, ball2_returner.has_value(), state, events);
  }
  return events;
}

void level2(GameState& state, const RandomDraw& draw) {
  state.level += 1;
  state.ball2.emplace();
  state.ball2->set_position(kBallStartX, random_between(state, draw, kBallLowestY, kBallHighestY));
  state.ball1.set_position(kBallStartX, random_between(state, draw, kBallLowestY, kBallHighestY));
  state.ball1_speed = {-1, 1};
  state.ball2_speed = kBall2StartSpeed;
}

}  // namespace zerrit
