// Where the system plays the game's tones itself, away from the frame, from the samples the
// game makes at the system's rate: a browser, whose SDL audio device would mix them on the
// page's main thread. None on the desktop, where SDL's device plays them.
#pragma once

#include <cstddef>

namespace zerrit {

struct TonePlayer {
  // Readies it to play from the player's first key press, click or touch, as browsers ask.
  void (*open)();
  // The rate it plays at, 0 while it cannot play yet.
  int (*rate)();
  // One tone's samples at that rate, mono: each tone once, before it first starts.
  void (*take)(int tone, const float* samples, std::size_t count);
  // Starts a tone this loud in each ear; silences all that play. What one frame asks is done
  // at once after it, in order, so that a tone and its silence in one frame are never heard.
  void (*start)(int tone, float left, float right);
  void (*silence)();
};

// The system's own, or null where there is none.
const TonePlayer* system_tone_player();

}  // namespace zerrit
