// What a frame's play decided, recorded as it decides it: the returns, the bounces off the top
// and the bottom, the loss and the level-up, and a pause begun or ended by the frame's inputs.
// The sound, the standard output and the frame loop read it after the step; the play never
// knows that anyone listens.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>

#include "game_state.h"

namespace zerrit {

struct FrameEvents {
  struct Return {
    Side side;
    bool sped_up;
  };
  struct Bounce {
    double across;  // where the ball is across the field: 0 at the left, 1 at the right
  };
  // Each ball returns or bounces once a frame at most.
  std::array<Return, 2> returns{};
  std::size_t return_count = 0;
  std::array<Bounce, 2> bounces{};
  std::size_t bounce_count = 0;
  bool loss = false;
  bool level_up = false;
  bool paused = false;   // the frame's inputs paused play, and it stays paused
  bool resumed = false;  // the frame's inputs resumed it

  void add_return(Side side, bool sped_up) { returns[return_count++] = {side, sped_up}; }
  void add_bounce(double across) { bounces[bounce_count++] = {across}; }
  // Nothing to hear or to tell.
  bool empty() const { return !return_count && !bounce_count && !loss && !level_up; }
};

// The frame's lines for standard output: "level 2" at the level-up.
void write_lines(const FrameEvents& events, std::ostream& out);

}  // namespace zerrit
