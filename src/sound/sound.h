// The game's sounds, made by the program itself (tones.h) from the frame's events: the
// returns, the bounces, the loss and the level-up. The tones play on an audio device that a
// thread of the sound's own opens while sounds may come and closes when none may
// (device.h), mixed on SDL's audio thread (mixer.h). In a browser, the browser's own audio
// plays the tones, made here at its rate, off the page's main thread.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <memory>

#include "device.h"
#include "frame_events.h"
#include "tones.h"

namespace zerrit {

struct TonePlayer;

class Sound {
 public:
  // Starts the sound's thread, which opens the audio device while sounds may come, unless
  // told not to (a second game in one process, as tests play); the game plays silently until
  // it is open, trying again now and then where there is none.
  explicit Sound(bool open = true, std::shared_ptr<AudioDevice> device = sdl_audio_device());

  // Whether sounds may come soon (in play): only then is the device kept open. Once none may,
  // it closes when what plays has ended, and costs nothing; it opens again off the frame.
  void expect_sounds(bool soon);
  // Starts the sounds of a frame's events, unless muted.
  void play(const FrameEvents& events);
  // Silences whatever is playing (a pause).
  void silence();
  void toggle_mute();
  bool muted() const { return muted_; }
  // How many tones the frame has started so far.
  std::size_t tones_started() const { return tones_started_; }
  // Audio device events: a device lost (a sound server restarting) is closed, and opened
  // again as one that failed, while sounds may come.
  void handle(const SDL_Event& event);
  // Waits a while for the device to be as the sound wants it: open (or found missing) while
  // sounds may come, closed when not; false when it is not by then.
  bool wait_until_settled(std::chrono::milliseconds at_most) const {
    return device_.wait_until_settled(at_most);
  }

 private:
  // Whether tones can start: the device plays, or the system's player does.
  bool ready() const { return player_ ? player_ready_ : device_.ready(); }
  void start(Tone tone, Gains gains);
  // Makes the tones for the system's player once it plays, at its rate.
  void ready_player();

  DeviceThread device_;
  const TonePlayer* player_ = nullptr;  // the system's, where it plays the tones
  bool player_ready_ = false;
  bool muted_ = false;
  bool sounds_expected_ = true;
  std::size_t tones_started_ = 0;
};

}  // namespace zerrit
