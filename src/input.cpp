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

struct PaddleKey {
  SDL_Scancode key;
  Side side;
  Direction direction;
  InputSource source;
};

constexpr PaddleKey kPaddleKeys[] = {
    {SDL_SCANCODE_UP, Side::red, Direction::up, kKeyUp},
    {SDL_SCANCODE_DOWN, Side::red, Direction::down, kKeyDown},
    {SDL_SCANCODE_W, Side::blue, Direction::up, kKeyW},
    {SDL_SCANCODE_S, Side::blue, Direction::down, kKeyS},
};

const PaddleKey* paddle_key(const SDL_Event& event) {
  for (const PaddleKey& key : kPaddleKeys) {
    if (key.key == event.key.keysym.scancode) return &key;
  }
  return nullptr;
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

bool fresh_press_of(const SDL_Event& event, SDL_Scancode place, SDL_Keycode letter) {
  return event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
         (event.key.keysym.scancode == place || event.key.keysym.sym == letter);
}

void ask_for_new_game(GameState& state, const RandomDraw& draw) {
  if (state.lost) restart(state, draw);
}

std::optional<PlayInput> play_input_of(const SDL_Event& event) {
  using enum PlayInput::Ask;
  if (event.type == SDL_QUIT) return PlayInput{.ask = quit};
  if (fresh_press_of(event, SDL_SCANCODE_P, SDLK_p)) return PlayInput{.ask = pause_key};
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        return PlayInput{.ask = keyboard_lost};
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        return PlayInput{.ask = keyboard_back};
      // Out of sight: nobody can play on.
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        return PlayInput{.ask = out_of_sight};
      default:
        return std::nullopt;
    }
  }
  // Held keys are one press: the window system's auto-repeat must not count.
  const bool fresh_key_down = event.type == SDL_KEYDOWN && event.key.repeat == 0;
  if (!fresh_key_down && event.type != SDL_KEYUP) return std::nullopt;
  if (const PaddleKey* key = paddle_key(event)) {
    return PlayInput{.ask = fresh_key_down ? press : release,
                     .side = key->side,
                     .direction = key->direction,
                     .by = key->source};
  }
  if (fresh_key_down && event.key.keysym.scancode == SDL_SCANCODE_SPACE) {
    return PlayInput{.ask = new_game};
  }
  return std::nullopt;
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
