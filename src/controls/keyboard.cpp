#include "keyboard.h"

namespace zerrit {
namespace {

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

}  // namespace

bool fresh_press_of(const SDL_Event& event, SDL_Scancode place, SDL_Keycode letter) {
  return event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
         (event.key.keysym.scancode == place || event.key.keysym.sym == letter);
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

}  // namespace zerrit
