#pragma once

#include <SDL.h>

#include "game_state.h"

namespace zerrit {

// Stage 10 of a frame, for one event: close request, paddle keys, Space after a loss.
void handle_event(GameState& state, const SDL_Event& event);

// Stage 9 of a frame: a paddle past the field's edge stops where it is.
void apply_paddle_limits(GameState& state);

// A new game after a loss; the high score keeps the best game so far.
void restart(GameState& state);

}  // namespace zerrit
