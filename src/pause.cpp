#include "pause.h"

#include "input.h"

namespace zerrit {
namespace {

// A lost game has nothing in play to hold still, and a pause could never end there: Space
// is a press, and presses wait while paused.
void pause(GameState& state) {
  if (!state.lost) state.paused = true;
}

bool window_event_is(const SDL_Event& event, SDL_WindowEventID what) {
  return event.type == SDL_WINDOWEVENT && event.window.event == what;
}

// Out of sight: nobody can play on.
bool out_of_sight(const SDL_Event& event) {
  return window_event_is(event, SDL_WINDOWEVENT_MINIMIZED) ||
         window_event_is(event, SDL_WINDOWEVENT_HIDDEN);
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
  if (window_event_is(event, SDL_WINDOWEVENT_FOCUS_LOST)) state.keyboard_gone = true;
  if (window_event_is(event, SDL_WINDOWEVENT_FOCUS_GAINED)) state.keyboard_gone = false;
  if (out_of_sight(event)) pause(state);
  handle_event(state, event);
}

// Without the keyboard that both players share, nobody can play on.
void end_play_events(GameState& state) {
  if (state.keyboard_gone) pause(state);
  state.keyboard_gone = false;
}

}  // namespace zerrit
