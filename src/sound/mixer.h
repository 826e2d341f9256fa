// The tones that sound at once, mixed on SDL's audio thread. The frame only hands it which
// tone to start, through a queue without locks (one writer, one reader), and never waits.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

#include "tones.h"

namespace zerrit {

class Mixer {
 public:
  // What the device is asked to play: the game's rate and format, stereo, with this mixer's
  // `mix` as its callback.
  SDL_AudioSpec wanted();
  // Readies it for a device that plays as `got`: the tones at its rate, its format, and
  // nothing the frame asked for before it played. While no device plays.
  void play_as(const SDL_AudioSpec& got);
  // The device closed: nothing sounds, and what was asked for meanwhile is dropped.
  void stop();
  // Whether a tone sounds, or one is yet to be taken.
  bool sounding() const {
    // The commands first: the audio thread sets `playing_` before it counts one as taken.
    const bool pending =
        written_.load(std::memory_order_acquire) != read_.load(std::memory_order_acquire);
    return pending || playing_.load(std::memory_order_acquire);
  }
  // From the frame.
  void start(Tone tone, Gains gains) { push({static_cast<int>(tone), gains}); }
  void silence() { push({-1, {}}); }
  // SDL's audio callback, on its audio thread, with the mixer as its user data.
  static void mix(void* self, Uint8* stream, int bytes);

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

  void push(const Command& command);
  void mix_into(float* out, std::size_t frames);

  int rate_ = 0;
  std::array<std::vector<float>, static_cast<std::size_t>(Tone::kCount)> tones_;
  std::array<Command, 64> commands_{};
  std::atomic<std::size_t> written_{0}, read_{0};
  // The audio thread's alone while the device plays, and the opening thread's while it does
  // not.
  std::array<Voice, 16> voices_{};
  std::vector<float> mixed_;  // a buffer of samples before they become the device's format
  SDL_AudioFormat format_ = AUDIO_F32SYS;
  std::atomic<bool> playing_{false};  // the buffer being mixed, or the last one, has a voice
};

}  // namespace zerrit
