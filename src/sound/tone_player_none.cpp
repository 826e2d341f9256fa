#include "tone_player.h"

namespace zerrit {

// SDL's audio device plays the tones on a thread of its own (Linux, Windows).
const TonePlayer* system_tone_player() {
  return nullptr;
}

}  // namespace zerrit
