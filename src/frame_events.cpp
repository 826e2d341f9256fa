#include "frame_events.h"

#include <cmath>

namespace zerrit {
namespace {

bool reversed(double before, double after) {
  return before * after < 0;
}

Side side_of(int x) {
  return x < kWindowWidth / 2 ? Side::blue : Side::red;
}

void add_return(FrameEvents& events, int x_before, bool sped_up) {
  events.returns[events.return_count++] = {side_of(x_before), sped_up};
}

// A ball that did not return bounced where the top or the bottom reversed its vertical speed.
void add_bounce_if_any(FrameEvents& events, const Velocity& before, const Velocity& after,
                       const Rect& at) {
  if (!reversed(before.vy, after.vy)) return;
  if (at.top() > kFieldTop && at.bottom() < kFieldBottom) return;
  events.bounces[events.bounce_count++] = {(at.x + at.w / 2.0) / kWindowWidth};
}

}  // namespace

BeforeRules before_rules(const GameState& state) {
  return {state.score,
          state.level,
          state.lost,
          state.ball1_speed,
          state.ball2_speed,
          state.ball1.rect.x,
          state.ball2 ? state.ball2->rect.x : 0};
}

FrameEvents frame_events(const BeforeRules& before, const GameState& after) {
  FrameEvents events;
  events.loss = !before.lost && after.lost;
  events.level_up = before.level == 1 && after.level == 2;
  // Every return scores one; the second ball's shows in its own reversed speed.
  int returns = after.score - before.score;
  const bool second_in_play = before.level == 2 && after.level == 2 && after.ball2;
  const bool second_returned =
      second_in_play && returns > 0 && reversed(before.ball2_speed.vx, after.ball2_speed.vx);
  if (second_returned) {
    add_return(events, before.ball2_x,
               std::abs(after.ball2_speed.vx) > std::abs(before.ball2_speed.vx));
    --returns;
  }
  const bool first_returned = returns > 0;
  if (first_returned) {
    // The level-up starts the first ball afresh and slower: that return speeds nothing up.
    add_return(
        events, before.ball1_x,
        !events.level_up && std::abs(after.ball1_speed.vx) > std::abs(before.ball1_speed.vx));
  }
  // A loss or a level-up puts the balls in new places: no bounce is read from them.
  if (events.loss || events.level_up) return events;
  if (!first_returned) {
    add_bounce_if_any(events, before.ball1_speed, after.ball1_speed, after.ball1.rect);
  }
  if (second_in_play && !second_returned) {
    add_bounce_if_any(events, before.ball2_speed, after.ball2_speed, after.ball2->rect);
  }
  return events;
}

}  // namespace zerrit
