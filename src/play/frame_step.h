// The frame's play, stage by stage: what moves, what the rules then decide, and what the
// frame's inputs ask. The game, its tests, the soak and the fuzzer all play through `step`, so
// a test plays the very code a player does. A pause holds the moves and the rules: a paused
// field neither moves nor decides anything.
#pragma once

#include "frame_commands.h"
#include "frame_events.h"
#include "game_state.h"

namespace zerrit {

// Stages 5 and 6: every ball in play, then both paddles, by their speeds.
void move_field(GameState& state);

// Stages 8 and 9: the ball rules on the positions just reached, then the paddles' limits.
// Returns what the rules decided.
FrameEvents apply_rules(GameState& state, const RandomDraw& draw = {});

// One frame of play: stages 5, 6, 8 and 9, then what the frame's inputs asked, in the order
// stage 10 heard them. A test's own random draw, where given, places the balls.
FrameEvents step(GameState& state, const FrameCommands& commands, const RandomDraw& draw = {});

}  // namespace zerrit
