#include "pause.h"

#include "input.h"

namespace zerrit {
namespace {

// A lost game has nothing in play to hold still, and a pause could never end there: Space
// is a press, and presses wait while paused.
void pause(GameState& state) {
  if (!state.lost) state.paused = true;
}

bool out_of_sight(const SDL_Event& event) {
  return event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                           event.window.event == SDL_WINDOWEVENT_HIDDEN);
}

}  // namespace

void handle_play_event(GameState& state, const SDL_Event& event) {
  const bool press = event.type == SDL_KEYDOWN && event.key.repeat == 0;
  if (press && event.key.keysym.sym == SDLK_p) {
    if (state.paused) {
      state.paused = false;
    } else {
      pause(state);
    }
    return;
  }
  if (out_of_sight(event)) pause(state);
  if (state.paused && event.type == SDL_KEYDOWN) return;
  handle_event(state, event);
}

}  // namespace zerrit
