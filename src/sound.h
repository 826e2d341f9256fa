// The game's sounds, made by the program itself: square-wave blips for the returns and the
// bounces, a falling sweep for the loss, two rising notes for the level-up. Audio runs on
// SDL's own thread; the frame only hands it which tone to start, through a queue without
// locks, and never waits on the device, which is opened in the background.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "frame_events.h"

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

// How the audio device opens and closes; tests put ones of their own in place.
struct AudioDevice {
  // On the opener's thread: the device playing as wanted, or 0 for none.
  SDL_AudioDeviceID (*open)(const SDL_AudioSpec& wanted);
  // Closes whatever open opened, device or not.
  void (*close)();
};
// SDL's default device, with SDL's audio started for it and stopped with it.
extern const AudioDevice kSdlAudio;

class Sound {
 public:
  // Starts opening the audio device, unless told not to (a second game in one process, as
  // tests play); the game plays silently until it is open, and for good where there is none.
  explicit Sound(bool open = true, AudioDevice device = kSdlAudio);
  // Waits a moment for an opening still under way; one that never comes back (a sound
  // server that never answers) is left to end with the process, with what it writes.
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Starts the sounds of a frame's events, unless muted.
  void play(const FrameEvents& events);
  // Silences whatever is playing (a pause).
  void silence();
  void toggle_mute();
  bool muted() const { return muted_; }
  // How many tones the frame has started so far.
  std::size_t tones_started() const { return tones_started_; }
  // Audio device events: a device lost leaves the game silent.
  void handle(const SDL_Event& event);
  // Waits a while for the opening of the device to come back; false when it has not.
  bool wait_for_opening(std::chrono::milliseconds at_most) const;

 private:
  // Everything the opener and SDL's audio thread touch, owned by the sound and by the opener
  // alike, so that neither can be left writing into what the other has freed.
  struct Mixer;
  void start(Tone tone, Gains gains);
  static int open_in_background(void* mixer);

  std::shared_ptr<Mixer> mixer_;
  bool muted_ = false;
  std::size_t tones_started_ = 0;
  SDL_Thread* opener_ = nullptr;  // an SDL thread, so SDL frees what it keeps for it
};

}  // namespace zerrit
