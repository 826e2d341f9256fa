// Headless play: the game's own frame stages without drawing, driven by scripted events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <vector>

#include "frame_events.h"
#include "frame_step.h"
#include "game_state.h"
#include "input.h"
#include "keyboard.h"
#include "pause.h"

namespace zerrit::testing {

// What this event asks of the play, handled at once, as stage 10 handles one of its inputs.
inline void hear(GameState& state, const SDL_Event& event) {
  if (const std::optional<PlayInput> input = play_input_of(event)) handle_play_input(state, *input);
}

// The frame's commands for these events, as the game's input side makes them.
inline FrameCommands commands_of(std::span<const SDL_Event> events) {
  FrameCommands commands;
  for (const SDL_Event& event : events) {
    if (const std::optional<PlayInput> input = play_input_of(event)) commands.add(*input);
  }
  return commands;
}

// One frame: returns what its play decided; its lines go to `out`.
inline FrameEvents play_frame(GameState& state, std::ostream& out,
                              std::span<const SDL_Event> events = {}) {
  const FrameEvents decided = step(state, commands_of(events));
  write_lines(decided, out);
  return decided;
}

// What the key at this place types on a US layout.
inline SDL_Keycode us_keycode(SDL_Scancode key) {
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return 'a' + (key - SDL_SCANCODE_A);
  if (key == SDL_SCANCODE_SPACE) return SDLK_SPACE;
  if (key == SDL_SCANCODE_RETURN) return SDLK_RETURN;
  if (key == SDL_SCANCODE_ESCAPE) return SDLK_ESCAPE;
  return SDL_SCANCODE_TO_KEYCODE(key);
}

// A key event from a US keyboard, unless the layout's keycode is given.
inline SDL_Event key_event(Uint32 type, SDL_Scancode key, bool repeat = false,
                           SDL_Keycode typed = SDLK_UNKNOWN) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = key;
  event.key.keysym.sym = typed != SDLK_UNKNOWN ? typed : us_keycode(key);
  return event;
}
inline SDL_Event key_down(SDL_Scancode key) {
  return key_event(SDL_KEYDOWN, key);
}
inline SDL_Event key_up(SDL_Scancode key) {
  return key_event(SDL_KEYUP, key);
}
// A window event, for the window of this id (0: as SDL gives it to every window's handler).
inline SDL_Event window_event(Uint8 what, Uint32 window_id = 0) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  event.window.windowID = window_id;
  return event;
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
    follow(state.bluepaddle, target, SDL_SCANCODE_W, SDL_SCANCODE_S, blue_held_);
    follow(state.redpaddle, target, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, red_held_);
    return events_;
  }

 private:
  void follow(const Paddle& paddle, int target, SDL_Scancode up, SDL_Scancode down,
              SDL_Scancode& held) {
    const int middle = paddle.rect.y + paddle.rect.h / 2;
    const SDL_Scancode wanted = target < middle - 10   ? up
                                : target > middle + 10 ? down
                                                       : SDL_SCANCODE_UNKNOWN;
    if (wanted == held) return;
    if (held != SDL_SCANCODE_UNKNOWN) events_.push_back(key_up(held));
    if (wanted != SDL_SCANCODE_UNKNOWN) events_.push_back(key_down(wanted));
    held = wanted;
  }

  std::vector<SDL_Event> events_;
  SDL_Scancode blue_held_ = SDL_SCANCODE_UNKNOWN;
  SDL_Scancode red_held_ = SDL_SCANCODE_UNKNOWN;
};

// Players who follow the ball and start again after each loss, for `frames` frames.
inline void play_following(GameState& state, long long frames, FollowingPlayers& players) {
  std::ostringstream out;
  for (long long frame = 0; frame < frames; ++frame) {
    const auto keys = players.keys_for(state);
    std::vector<SDL_Event> events(keys.begin(), keys.end());
    if (state.lost) events.push_back(key_down(SDL_SCANCODE_SPACE));
    play_frame(state, out, events);
  }
}

// The seeded game every build must play alike, and the checksum it reaches.
inline constexpr unsigned kEveryBuildsSeed = 20270103;
inline constexpr long long kEveryBuildsFrames = 100'000;
inline constexpr std::uint64_t kEveryBuildsChecksum = 0xae4ee4801104ed40;

}  // namespace zerrit::testing
