// Pausing: P, or the window being minimised, hidden or losing the keyboard, holds the field
// still until P. The keyboard counts as lost only if a frame's events end without it: Wayland
// compositors take it away and give it back at once when a keyboard is added or its layout
// changes, and nobody has left then.
#pragma once

#include <SDL.h>

#include "game_state.h"

namespace zerrit {

// Stage 10 for one event of play. P (by its place or its letter) pauses a game in play and
// resumes a paused one; the window going out of sight pauses it. While paused, presses wait
// for the resume and steer then if still held; releases and the close request are handled as
// always.
void handle_play_event(GameState& state, const SDL_Event& event);
// The end of stage 10, once the frame's events are all handled: a window that lost the
// keyboard in them and did not get it back pauses the game.
void end_play_events(GameState& state);

}  // namespace zerrit
