// The frame's play, stage by stage: what moves and what the rules then decide. The game, its
// tests and the soak all step the field with these, so a test plays the very code a player
// does. A pause holds them all: a paused field neither moves nor decides anything.
#pragma once

#include "frame_events.h"
#include "game_state.h"

namespace zerrit {

// Stages 5 and 6: every ball in play, then both paddles, by their speeds.
void move_field(GameState& state);

// Stages 8 and 9: the ball rules on the positions just reached, then the paddles' limits.
// Returns what the rules decided.
FrameEvents apply_rules(GameState& state);

}  // namespace zerrit
