// What a frame's rules did, read from the state before and after them: the returns, the
// bounces off the top and the bottom, the loss and the level-up. The rules never know that
// anyone listens.
#pragma once

#include <array>
#include <cstddef>

#include "game_state.h"

namespace zerrit {

// What the frame's rules look at, as they stood before them.
struct BeforeRules {
  int score, level;
  bool lost;
  Velocity ball1_speed, ball2_speed;
  int ball1_x, ball2_x;
};
BeforeRules before_rules(const GameState& state);

struct FrameEvents {
  struct Return {
    Side side;
    bool sped_up;
  };
  struct Bounce {
    double across;  // where the ball is across the field: 0 at the left, 1 at the right
  };
  std::array<Return, 2> returns{};
  std::size_t return_count = 0;
  std::array<Bounce, 2> bounces{};
  std::size_t bounce_count = 0;
  bool loss = false;
  bool level_up = false;

  bool empty() const { return !return_count && !bounce_count && !loss && !level_up; }
};

// The events of a frame whose rules ran between `before` and `after`.
FrameEvents frame_events(const BeforeRules& before, const GameState& after);

}  // namespace zerrit
