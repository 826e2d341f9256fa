// The audio device the tones play on, and the sound's own thread that opens it while sounds
// may come and closes it when none may, so that a game paused, lost or muted costs nothing;
// one that fails or is lost is tried again on a schedule that slows.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>

#include "mixer.h"

namespace zerrit {

// How an audio device opens and closes, and how soon one that failed is tried again; tests
// put ones of their own in place.
class AudioDevice {
 public:
  // A device that fails to open is tried again `first` after, then twice as long after each
  // failure, up to `most`; so is one lost, at once if it played that long.
  struct Retries {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds most{16000};
  };

  virtual ~AudioDevice() = default;
  // On the sound's thread: a device playing as wanted, with what it plays in `got`; 0 for
  // none. It may choose another rate and format, the device's own.
  virtual SDL_AudioDeviceID open(const SDL_AudioSpec& wanted, SDL_AudioSpec& got) = 0;
  // Closes what open opened, device or not.
  virtual void close(SDL_AudioDeviceID device) = 0;
  virtual Retries retries() const { return {}; }
};

// SDL's default device at its own rate and format, with SDL's audio started for it and
// stopped with it.
std::shared_ptr<AudioDevice> sdl_audio_device();

// The device, played by a mixer, kept as the sound wants it by a thread of its own.
class DeviceThread {
 public:
  // Neither thread nor device until started.
  explicit DeviceThread(std::shared_ptr<AudioDevice> device);
  // Waits a moment for the thread to close the device; a thread held up in opening it (a
  // sound server that never answers) is left to end with the process, with what it writes.
  ~DeviceThread();
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  // Starts the thread, which opens the device at once; where no thread starts, the device
  // opens here, and stays open.
  void start();
  Mixer& mixer();
  // Whether the device plays.
  bool ready() const;
  // Whether the device is to be open; once not, it closes when what plays has ended.
  void want_open(bool open);
  // An audio device removed: if it is this one, it is closed, and opened again as one that
  // failed, while it is wanted.
  void lost(SDL_AudioDeviceID which);
  // Waits a while for the device to be as wanted: open (or found missing) while wanted,
  // closed when not; false when it is not by then.
  bool wait_until_settled(std::chrono::milliseconds at_most) const;

 private:
  // Everything the sound's thread and SDL's audio thread touch, owned by the sound and by its
  // thread alike, so that neither can be left writing into what the other has freed.
  struct Shared;
  static int run_in_background(void* shared);

  std::shared_ptr<Shared> shared_;
  bool wanted_ = false;
  SDL_Thread* thread_ = nullptr;  // an SDL thread, so SDL frees what it keeps for it
};

}  // namespace zerrit
