#include "rules.h"

#include <array>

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

// A ball whose edge is already at the window's edge is past the paddle's face: no return.
bool returned_by_paddle(const Ball& ball, const GameState& state) {
  return (ball.rect.left() > kFieldLeft && collide(ball, state.bluepaddle)) ||
         (collide(ball, state.redpaddle) && ball.rect.right() < kFieldRight);
}

bool past_a_paddle(const Ball& ball) {
  return ball.rect.left() < kFieldLeft || ball.rect.right() > kFieldRight;
}

bool bounces(const Ball& ball, const GameState& state) {
  return ball.rect.top() <= kFieldTop || ball.rect.bottom() >= kFieldBottom ||
         collide(ball, state.redpaddle) || collide(ball, state.bluepaddle);
}

}  // namespace

double ball1_speedup(int score) {
  for (const SpeedUp& speedup : kBall1SpeedUps) {
    if (speedup.score == score) return speedup.factor;
  }
  return 1.0;
}

void apply_ball_rules(GameState& state, std::ostream& out) {
  if (returned_by_paddle(state.ball1, state)) {
    ++state.score;
    if (state.score == kLevelUpScore) {
      out << "level 2" << std::endl;
      level2(state);
    } else {
      state.ball1_speed.vx = -state.ball1_speed.vx * ball1_speedup(state.score);
    }
  }

  if (state.level == 2 && returned_by_paddle(*state.ball2, state)) {
    ++state.score;
    const double factor = state.score == kBall2SpeedUpScore ? 1.25 : 1.0;
    state.ball2_speed.vx = -state.ball2_speed.vx * factor;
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
  }

  if (bounces(state.ball1, state)) state.ball1_speed.vy = -state.ball1_speed.vy;
  if (state.level == 2 && bounces(*state.ball2, state)) {
    state.ball2_speed.vy = -state.ball2_speed.vy;
  }
}

void level2(GameState& state) {
  state.level += 1;
  state.ball2 = std::make_unique<Ball>(state.pixel_format);
  state.balls.add(*state.ball2);
  state.ball2->set_position(kBallStartX, state.random_between(kBallLowestY, kBallHighestY));
  state.ball1.set_position(kBallStartX, state.random_between(kBallLowestY, kBallHighestY));
  state.ball1_speed = {-1, 1};
  state.ball2_speed = kBall2StartSpeed;
}

}  // namespace zerrit
