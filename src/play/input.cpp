#include "input.h"

#include <algorithm>

namespace zerrit {
namespace {

struct PaddleControl {
  Paddle& paddle;
  int& speed;
  InputSource& pressed_by;
};

PaddleControl control_of(GameState& state, Side side) {
  if (side == Side::blue) {
    return {state.bluepaddle, state.bluepaddle_speed, state.bluepaddle_pressed_by};
  }
  return {state.redpaddle, state.redpaddle_speed, state.redpaddle_pressed_by};
}

void stop_past_limits(const Paddle& paddle, int& speed) {
  if (paddle.rect.top() < kFieldTop || paddle.rect.bottom() > kFieldBottom) speed = 0;
}

void forget_waiting_press(GameState& state, InputSource by) {
  auto* first = state.waiting_presses.begin();
  auto* last = first + state.waiting_count;
  state.waiting_count = static_cast<std::size_t>(
      std::remove_if(first, last, [by](const WaitingPress& waiting) { return waiting.by == by; }) -
      first);
}

void wait_for_resume(GameState& state, Side side, Direction direction, InputSource by) {
  forget_waiting_press(state, by);
  // More inputs held at once than hands could hold: the oldest no longer counts.
  if (state.waiting_count == state.waiting_presses.size())
    forget_waiting_press(state, state.waiting_presses[0].by);
  state.waiting_presses[state.waiting_count++] = {side, direction, by};
}

}  // namespace

void press(GameState& state, Side side, Direction direction, InputSource by) {
  if (state.lost) return;
  if (state.paused) {
    wait_for_resume(state, side, direction, by);
    return;
  }
  const PaddleControl control = control_of(state, side);
  if (direction == Direction::up && control.paddle.rect.top() >= kFieldTop) {
    control.speed = -kPaddleStep;
    control.pressed_by = by;
  } else if (direction == Direction::down && control.paddle.rect.bottom() <= kFieldBottom) {
    control.speed = kPaddleStep;
    control.pressed_by = by;
  }
}

void release(GameState& state, Side side, InputSource by) {
  if (state.lost) return;
  forget_waiting_press(state, by);
  const PaddleControl control = control_of(state, side);
  if (control.pressed_by != by) return;
  control.speed = 0;
  control.pressed_by = kNoInput;
}

void resume(GameState& state) {
  state.paused = false;
  for (std::size_t at = 0; at < state.waiting_count; ++at) {
    const WaitingPress& waiting = state.waiting_presses[at];
    press(state, waiting.side, waiting.direction, waiting.by);
  }
  state.waiting_count = 0;
}

void ask_for_new_game(GameState& state, const RandomDraw& draw) {
  if (state.lost) restart(state, draw);
}

void apply_paddle_limits(GameState& state) {
  stop_past_limits(state.bluepaddle, state.bluepaddle_speed);
  stop_past_limits(state.redpaddle, state.redpaddle_speed);
}

void restart(GameState& state, const RandomDraw& draw) {
  state.highscore = std::max(state.highscore, state.score);
  state.score = 0;
  state.bluepaddle.position(kBluePaddleX, kPaddleStartY);
  state.redpaddle.position(kRedPaddleX, kPaddleStartY);
  state.ball1.set_position(kBallStartX, random_between(state, draw, kBallLowestY, kBallHighestY));
  state.ball1_speed = kBall1StartSpeed;
  state.lost = false;
  // Every new game starts like the first: level 1 with one ball.
  state.ball2.reset();
  state.level = 1;
  state.ball2_speed = kBall2StartSpeed;
}

}  // namespace zerrit
