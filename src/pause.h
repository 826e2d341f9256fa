// Pausing: P, or the window being minimised or hidden, holds the field still until P.
#pragma once

#include <SDL.h>

#include "game_state.h"

namespace zerrit {

// Stage 10 for one event of play. P pauses a game in play and resumes a paused one; the window
// going out of sight pauses it. While paused, key presses wait (they are dropped) but releases
// and the close request are handled as always, so a key let go meanwhile does not steer later.
void handle_play_event(GameState& state, const SDL_Event& event);

}  // namespace zerrit
