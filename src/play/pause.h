// Pausing: P, or the window being minimised, hidden or losing the keyboard, holds the field
// still until P. The keyboard counts as lost only if a frame's inputs end without it: Wayland
// compositors take it away and give it back at once when a keyboard is added or its layout
// changes, and nobody has left then.
#pragma once

#include "frame_commands.h"
#include "game_state.h"

namespace zerrit {

// Stage 10 for one of the frame's inputs. P pauses a game in play and resumes a paused one;
// the window going out of sight pauses it. While paused, presses wait for the resume and
// steer then if still held; releases and the close request are handled as always. A new
// game's heights come from `draw` where a test gives one.
void handle_play_input(GameState& state, const PlayInput& input, const RandomDraw& draw = {});
// The end of stage 10, once the frame's inputs are all handled: a window that lost the
// keyboard in them and did not get it back pauses the game.
void end_play_inputs(GameState& state);

}  // namespace zerrit
