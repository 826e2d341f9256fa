// The browser's road to the speakers: the page's Web Audio plays the game's tones on the
// browser's audio thread (packaging/web/library.js), not SDL's audio device, whose
// ScriptProcessorNode mixes on the page's main thread.
#include "tone_player.h"

extern "C" {
void zerrit_tones_open();
int zerrit_tones_rate();
void zerrit_tones_take(int tone, const float* samples, std::size_t count);
void zerrit_tones_start(int tone, float left, float right);
void zerrit_tones_silence();
}

namespace zerrit {

const TonePlayer* system_tone_player() {
  static constexpr TonePlayer page{zerrit_tones_open, zerrit_tones_rate, zerrit_tones_take,
                                   zerrit_tones_start, zerrit_tones_silence};
  return &page;
}

}  // namespace zerrit
