#include "input.h"

#include <algorithm>

namespace zerrit {
namespace {

void steer(Paddle& paddle, int& speed, SDL_Keycode key, SDL_Keycode up, SDL_Keycode down) {
  // The newest key wins even while the opposite one is still held.
  if (key == up && paddle.rect.top() >= kFieldTop) {
    speed = -kPaddleStep;
  } else if (key == down && paddle.rect.bottom() <= kFieldBottom) {
    speed = kPaddleStep;
  }
}

void release(int& speed, SDL_Keycode key, SDL_Keycode up, SDL_Keycode down) {
  // Releasing the older of two held keys leaves the newer key's direction.
  if ((key == up && speed == -kPaddleStep) || (key == down && speed == kPaddleStep)) speed = 0;
}

void key_down(GameState& state, SDL_Keycode key) {
  steer(state.redpaddle, state.redpaddle_speed, key, SDLK_UP, SDLK_DOWN);
  steer(state.bluepaddle, state.bluepaddle_speed, key, SDLK_w, SDLK_s);
}

void key_up(GameState& state, SDL_Keycode key) {
  release(state.redpaddle_speed, key, SDLK_UP, SDLK_DOWN);
  release(state.bluepaddle_speed, key, SDLK_w, SDLK_s);
}

void stop_past_limits(const Paddle& paddle, int& speed) {
  if (paddle.rect.top() < kFieldTop || paddle.rect.bottom() > kFieldBottom) speed = 0;
}

}  // namespace

void handle_event(GameState& state, const SDL_Event& event) {
  // Held keys are one press: the window system's auto-repeat must not count.
  const bool fresh_key_down = event.type == SDL_KEYDOWN && event.key.repeat == 0;
  if (event.type == SDL_QUIT) {
    state.running = false;
  } else if (fresh_key_down && !state.lost) {
    key_down(state, event.key.keysym.sym);
  } else if (event.type == SDL_KEYUP && !state.lost) {
    key_up(state, event.key.keysym.sym);
  }
  if (state.lost && fresh_key_down && event.key.keysym.sym == SDLK_SPACE) restart(state);
}

void apply_paddle_limits(GameState& state) {
  stop_past_limits(state.bluepaddle, state.bluepaddle_speed);
  stop_past_limits(state.redpaddle, state.redpaddle_speed);
}

void restart(GameState& state) {
  state.highscore = std::max(state.highscore, state.score);
  state.score = 0;
  state.bluepaddle.position(kBluePaddleX, kPaddleStartY);
  state.redpaddle.position(kRedPaddleX, kPaddleStartY);
  state.ball1.set_position(kBallStartX, state.random_between(kBallLowestY, kBallHighestY));
  state.ball1_speed = kBall1StartSpeed;
  state.lost = false;
  // Every new game starts like the first: level 1 with one ball.
  if (state.ball2) {
    state.balls.remove(*state.ball2);
    state.ball2.reset();
  }
  state.level = 1;
  state.ball2_speed = kBall2StartSpeed;
}

}  // namespace zerrit
