// What a frame's rules decided, recorded by the rules as they decide it: the returns, the
// bounces off the top and the bottom, the loss and the level-up. The sound and the standard
// output read it after the rules; the rules never know that anyone listens.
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

  void add_return(Side side, bool sped_up) { returns[return_count++] = {side, sped_up}; }
  void add_bounce(double across) { bounces[bounce_count++] = {across}; }
  bool empty() const { return !return_count && !bounce_count && !loss && !level_up; }
};

// The frame's lines for standard output: "level 2" at the level-up.
void write_lines(const FrameEvents& events, std::ostream& out);

}  // namespace zerrit
