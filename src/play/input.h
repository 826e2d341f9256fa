// What the players' inputs do to the play: the paddle rules for presses and releases, the
// resume, and the restart. Keys and controllers both end here, through the frame's commands.
#pragma once

#include "frame_commands.h"
#include "game_state.h"

namespace zerrit {

// While the game is in play: the newest press sets the paddle's direction, even while an
// opposite input is still held, unless the paddle is already past the field's edge that way.
// While paused, the press waits for the resume as long as it is held.
void press(GameState& state, Side side, Direction direction, InputSource by);
// While the game is in play: letting go stops the paddle only when this input's press is the
// one that set its direction, so letting go of an older press changes nothing.
void release(GameState& state, Side side, InputSource by);
// The resume: presses made during the pause and still held steer now, oldest first.
void resume(GameState& state);
// Space, or a controller's A, B or Start: after a loss, a new game.
void ask_for_new_game(GameState& state, const RandomDraw& draw = {});

// Stage 9 of a frame: a paddle past the field's edge stops where it is.
void apply_paddle_limits(GameState& state);

// A new game after a loss; the high score keeps the best game so far.
void restart(GameState& state, const RandomDraw& draw = {});

}  // namespace zerrit
