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

}  // namespace

void handle_play_event(GameState& state, const SDL_Event& event) {
  if (fresh_press_of(event, SDL_SCANCODE_P, SDLK_p)) {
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
