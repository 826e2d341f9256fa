// What the sound libraries SDL may load would say on their own, kept quiet.
#pragma once

namespace zerrit {

// Keeps the sound libraries SDL may load from writing their own complaints on standard error
// (ALSA's where there is no sound card, PulseAudio's where no server can be reached): a game
// without sound has nothing to tell.
void quiet_sound_libraries();

}  // namespace zerrit
