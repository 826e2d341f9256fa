// The game's sounds, made by the program itself: square-wave blips for the returns and the
// bounces, a falling sweep for the loss, two rising notes for the level-up. Audio runs on
// SDL's own thread; the frame only hands it which tone to start, through a queue without
// locks, and never waits on the device, which is opened in the background.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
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

class Sound {
 public:
  // Starts opening the audio device, unless told not to (a second game in one process, as
  // tests play); the game plays silently until it is open, and for good where there is none.
  explicit Sound(bool open = true);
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
  // Waits a while for the opening of the device to come back; false when it has not (a sound
  // server that never answers).
  bool wait_for_opening(std::chrono::milliseconds at_most) const;

 private:
  struct Command {
    int tone;  // -1: silence everything
    Gains gains;
  };
  struct Voice {
    const std::vector<float>* samples = nullptr;
    std::size_t at = 0;
    Gains gains{};
  };
  void open_device();
  void start(Tone tone, Gains gains);
  void push(const Command& command);
  static void mix(void* self, Uint8* stream, int bytes);

  std::array<std::vector<float>, static_cast<std::size_t>(Tone::kCount)> tones_;
  // Written by the frame, read by the audio thread: one writer, one reader.
  std::array<Command, 64> commands_{};
  std::atomic<std::size_t> written_{0}, read_{0};
  std::array<Voice, 16> voices_{};  // the audio thread's alone
  SDL_AudioDeviceID device_ = 0;
  std::atomic<bool> ready_{false};   // the device plays
  std::atomic<bool> opened_{false};  // the opening has come back, device or not
  bool muted_ = false;
  std::size_t tones_started_ = 0;
  SDL_Thread* opener_ = nullptr;  // an SDL thread, so SDL frees what it keeps for it
};

}  // namespace zerrit
