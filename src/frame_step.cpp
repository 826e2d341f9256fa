#include "frame_step.h"

#include "input.h"
#include "rules.h"

namespace zerrit {

void move_field(GameState& state) {
  if (state.paused) return;
  move_balls(state);
  move_paddles(state);
}

FrameEvents apply_rules(GameState& state) {
  if (state.paused) return {};
  FrameEvents events = apply_ball_rules(state);
  apply_paddle_limits(state);
  return events;
}

}  // namespace zerrit
