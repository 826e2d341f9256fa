#pragma once

#include "frame_events.h"
#include "game_state.h"

namespace zerrit {

// Stage 8 of a frame: hits, loss and bounces on the positions just reached. Returns what it
// decided, in the order it decided it. A level-up's heights come from `draw` where given.
FrameEvents apply_ball_rules(GameState& state, const RandomDraw& draw = {});

// The game moves to level 2: a second ball joins and both start again from the middle.
void level2(GameState& state, const RandomDraw& draw = {});

// How much faster the first ball leaves the paddle when a return brings the score to `score`.
double ball1_speedup(int score);

inline constexpr int kLevelUpScore = 11;
inline constexpr int kBall2SpeedUpScore = 20;

}  // namespace zerrit
