#include "pause.h"

#include "input.h"

namespace zerrit {
namespace {

// A lost game has nothing in play to hold still, and a pause could never end there: Space
// is a press, and presses wait while paused.
void pause(GameState& state) {
  if (!state.lost) state.paused = true;
}

// Out of sight, or without the keyboard that both players share: nobody can play on.
bool out_of_play(const SDL_Event& event) {
  return event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                           event.window.event == SDL_WINDOWEVENT_HIDDEN ||
                                           event.window.event == SDL_WINDOWEVENT_FOCUS_LOST);
}

// P by its place, and by its letter where a layout puts P elsewhere.
bool is_p(const SDL_Keysym& key) {
  return key.scancode == SDL_SCANCODE_P || key.sym == SDLK_p;
}

}  // namespace

void handle_play_event(GameState& state, const SDL_Event& event) {
  const bool press = event.type == SDL_KEYDOWN && event.key.repeat == 0;
  if (press && is_p(event.key.keysym)) {
    if (state.paused) {
      resume(state);
    } else {
      pause(state);
    }
    return;
  }
  if (out_of_play(event)) pause(state);
  handle_event(state, event);
}

}  // namespace zerrit
