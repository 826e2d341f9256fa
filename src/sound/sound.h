// The game's sounds, made by the program itself: square-wave blips for the returns and the
// bounces, a falling sweep for the loss, two rising notes for the level-up. Audio runs on
// SDL's own thread; the frame only hands it which tone to start, through a queue without
// locks, and never waits on the device, which a thread of the sound's own opens while sounds
// may come and closes when none may, so that a game paused, lost or muted costs nothing. In a
// browser, the browser's own audio plays the tones, made here at its rate, off the page's main
// thread.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "frame_events.h"

namespace zerrit {

struct TonePlayer;

enum class Tone { ret, faster_return, bounce, loss, level_up, kCount };

// One tone's samples, mono, from -1 to 1, at the given rate. Square waves fade in and out
// over a few milliseconds so that they do not click.
std::vector<float> synthesise(Tone tone, int rate);

// How loud a tone is in each ear, for a place across the field from 0 (left) to 1 (right).
struct Gains {
  float left, right;
};
Gains pan(double across);

// How the audio device opens and closes, and how soon one that failed is tried again; tests
// put ones of their own in place.
struct AudioDevice {
  // On the sound's thread: a device playing as wanted, with what it plays in `got`; 0 for
  // none. It may choose another rate and format, the device's own.
  SDL_AudioDeviceID (*open)(const SDL_AudioSpec& wanted, SDL_AudioSpec& got);
  // Closes what open opened, device or not.
  void (*close)(SDL_AudioDeviceID device);
  // A device that fails to open is tried again this long after, then twice as long after
  // each failure, up to the most; so is one lost, at once if it played that long.
  std::chrono::milliseconds first_retry{1000};
  std::chrono::milliseconds most_between_retries{16000};
};
// SDL's default device at its own rate and format, with SDL's audio started for it and
// stopped with it.
extern const AudioDevice kSdlAudio;

class Sound {
 public:
  // Starts the sound's thread, which opens the audio device while sounds may come, unless
  // told not to (a second game in one process, as tests play); the game plays silently until
  // it is open, trying again now and then where there is none.
  explicit Sound(bool open = true, AudioDevice device = kSdlAudio);
  // Waits a moment for the thread to close the device; a thread held up in opening it (a
  // sound server that never answers) is left to end with the process, with what it writes.
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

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
  bool wait_until_settled(std::chrono::milliseconds at_most) const;

 private:
  // Everything the sound's thread and SDL's audio thread touch, owned by the sound and by its
  // thread alike, so that neither can be left writing into what the other has freed.
  struct Mixer;
  void start(Tone tone, Gains gains);
  // Makes the tones for the system's player once it plays, at its rate.
  void ready_player();
  void want_device(bool open);
  static int run_in_background(void* mixer);

  std::shared_ptr<Mixer> mixer_;
  const TonePlayer* player_ = nullptr;  // the system's, where it plays the tones
  bool muted_ = false;
  bool sounds_expected_ = true;
  bool device_wanted_ = false;
  std::size_t tones_started_ = 0;
  SDL_Thread* thread_ = nullptr;  // an SDL thread, so SDL frees what it keeps for it
};

}  // namespace zerrit
