// Pausing: P, or the window being minimised, hidden or losing the keyboard, holds the field
// still until P.
#pragma once

#include <SDL.h>

#include "game_state.h"

namespace zerrit {

// Stage 10 for one event of play. P (by its place or its letter) pauses a game in play and
// resumes a paused one; the window going out of sight or losing the keyboard pauses it. While
// paused, presses wait for the resume and steer then if still held; releases and the close
// request are handled as always.
void handle_play_event(GameState& state, const SDL_Event& event);

}  // namespace zerrit
