#include <dlfcn.h>

#include "sound_libraries.h"

namespace zerrit {
namespace {

void say_nothing(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
  // SDL opens ALSA by this name itself; the handle stays open, as SDL's does.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(say_nothing);
  }
}

// PulseAudio's client library writes its errors (no server, no descriptor left to reach one)
// on standard error at any log level; only its log target "null" keeps them. SDL loads it by
// this name, and ALSA's PulseAudio plugin links it; the handle stays open so that the target
// holds for both, across every start of SDL's audio. The log functions are its common
// library's, which it loads.
void quiet_pulseaudio() {
  void* pulse = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!pulse) return;
  using Parse = void* (*)(const char*);
  using SetTarget = int (*)(void*);
  using Free = void (*)(void*);
  const auto parse = reinterpret_cast<Parse>(dlsym(pulse, "pa_log_parse_target"));
  const auto set = reinterpret_cast<SetTarget>(dlsym(pulse, "pa_log_set_target"));
  const auto free_target = reinterpret_cast<Free>(dlsym(pulse, "pa_log_target_free"));
  if (!parse || !set || !free_target) return;
  if (void* nowhere = parse("null")) {
    set(nowhere);
    free_target(nowhere);
  }
}

}  // namespace

void quiet_sound_libraries() {
  quiet_alsa();
  quiet_pulseaudio();
}

}  // namespace zerrit
