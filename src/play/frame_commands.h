// What a frame's players asked of the play, as the input side heard it from keys, controllers
// and the window: the step reads only this, so a recorded or a sent list plays the same game.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "game_state.h"

namespace zerrit {

// One input that steers a paddle: a key, or a controller's D-pad button or stick. Keys and
// controllers end as the same presses and releases, so the paddle rules live only in the play.
using InputSource = int;
inline constexpr InputSource kNoInput = 0;
inline constexpr InputSource kKeyW = 1, kKeyS = 2, kKeyUp = 3, kKeyDown = 4;

struct PlayInput {
  enum class Ask : std::uint8_t {
    press,          // a paddle input pressed: `side`, `direction`, `by`
    release,        // a paddle input let go: `side`, `by`
    new_game,       // Space, or a controller's A, B or Start
    pause_key,      // P: pauses a game in play, resumes a paused one
    out_of_sight,   // the window minimised or hidden
    keyboard_lost,  // the window lost the keyboard
    keyboard_back,  // and got it back
    quit,           // the window's close, or a signal
  };
  Ask ask = Ask::press;
  Side side = Side::blue;
  Direction direction = Direction::up;
  InputSource by = kNoInput;

  friend bool operator==(const PlayInput&, const PlayInput&) = default;
};

// The frame's inputs in the order they came. A frame holds more than hands and controllers
// can make in one; beyond that, a flood of events, the rest is left out.
struct FrameCommands {
  static constexpr std::size_t kMostInputs = 64;

  void add(const PlayInput& input) {
    if (count < kMostInputs) inputs[count++] = input;
  }
  const PlayInput* begin() const { return inputs.data(); }
  const PlayInput* end() const { return inputs.data() + count; }
  friend bool operator==(const FrameCommands& a, const FrameCommands& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  std::array<PlayInput, kMostInputs> inputs{};
  std::size_t count = 0;
};

}  // namespace zerrit
