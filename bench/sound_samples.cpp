// Put in front of SDL (LD_PRELOAD) by the sound benchmark: SDL's audio device opens with
// ZERRIT_BENCH_SAMPLES samples a buffer instead of the game's own number, so that one build
// of the game is measured at several stream latencies.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                                 const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes) {
  using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
  static const auto sdls_own = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
  SDL_AudioSpec asked = *desired;
  if (const char* samples = std::getenv("ZERRIT_BENCH_SAMPLES")) {
    asked.samples = static_cast<Uint16>(std::atoi(samples));
  }
  return sdls_own(device, iscapture, &asked, obtained, allowed_changes);
}
