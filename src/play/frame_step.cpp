#include "frame_step.h"

#include "input.h"
#include "pause.h"
#include "rules.h"

namespace zerrit {

void move_field(GameState& state) {
  if (state.paused) return;
  move_balls(state);
  move_paddles(state);
}

FrameEvents apply_rules(GameState& state, const RandomDraw& draw) {
  if (state.paused) return {};
  FrameEvents events = apply_ball_rules(state, draw);
  apply_paddle_limits(state);
  return events;
}

FrameEvents step(GameState& state, const FrameCommands& commands, const RandomDraw& draw) {
  move_field(state);
  FrameEvents events = apply_rules(state, draw);
  const bool was_paused = state.paused;
  for (const PlayInput& input : commands) handle_play_input(state, input, draw);
  end_play_inputs(state);
  events.paused = !was_paused && state.paused;
  events.resumed = was_paused && !state.paused;
  return events;
}

}  // namespace zerrit
