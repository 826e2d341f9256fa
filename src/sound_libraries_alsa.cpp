#include <dlfcn.h>

#include "sound_libraries.h"

namespace zerrit {
namespace {
void say_nothing(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void quiet_sound_libraries() {
  // SDL opens ALSA by this name itself; the handle stays open, as SDL's does.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(say_nothing);
  }
}

}  // namespace zerrit
