// The game's tones: square-wave blips for the returns and the bounces, a falling sweep for
// the loss, two rising notes for the level-up, each made at the rate it is played at.
#pragma once

#include <vector>

namespace zerrit {

enum class Tone { ret, faster_return, bounce, loss, level_up, kCount };

// One tone's samples, mono, from -1 to 1, at the given rate. Square waves fade in and out
// over a few milliseconds so that they do not click.
std::vector<float> synthesise(Tone tone, int rate);

// How loud a tone is in each ear, for a place across the field from 0 (left) to 1 (right).
struct Gains {
  float left, right;
};
Gains pan(double across);

}  // namespace zerrit
