// Headless play: the frame's stages without drawing, driven by scripted events.
#pragma once

#include <SDL.h>

#include <ostream>
#include <span>
#include <vector>

#include "game_state.h"
#include "input.h"
#include "rules.h"

namespace zerrit::testing {

inline void play_frame(GameState& state, std::ostream& out,
                       std::span<const SDL_Event> events = {}) {
  move_balls(state);
  move_paddles(state);
  apply_ball_rules(state, out);
  apply_paddle_limits(state);
  for (const SDL_Event& event : events) handle_event(state, event);
}

inline SDL_Event key_event(Uint32 type, SDL_Keycode key, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = key;
  return event;
}
inline SDL_Event key_down(SDL_Keycode key) {
  return key_event(SDL_KEYDOWN, key);
}
inline SDL_Event key_up(SDL_Keycode key) {
  return key_event(SDL_KEYUP, key);
}
inline SDL_Event quit_request() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return event;
}

// Two players who keep each paddle's middle near the first ball's middle.
class FollowingPlayers {
 public:
  std::span<const SDL_Event> keys_for(const GameState& state) {
    events_.clear();
    const int target = state.ball1.rect.y + state.ball1.rect.h / 2;
    follow(state.bluepaddle, target, SDLK_w, SDLK_s, blue_held_);
    follow(state.redpaddle, target, SDLK_UP, SDLK_DOWN, red_held_);
    return events_;
  }

 private:
  void follow(const Paddle& paddle, int target, SDL_Keycode up, SDL_Keycode down,
              SDL_Keycode& held) {
    const int middle = paddle.rect.y + paddle.rect.h / 2;
    const SDL_Keycode wanted = target < middle - 10 ? up : target > middle + 10 ? down : 0;
    if (wanted == held) return;
    if (held != 0) events_.push_back(key_up(held));
    if (wanted != 0) events_.push_back(key_down(wanted));
    held = wanted;
  }

  std::vector<SDL_Event> events_;
  SDL_Keycode blue_held_ = 0;
  SDL_Keycode red_held_ = 0;
};

}  // namespace zerrit::testing
