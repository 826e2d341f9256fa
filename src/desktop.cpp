#include "desktop.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"
#include "sdl_handles.h"

namespace zerrit {
namespace {

bool is_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

bool start_video_on(const char* driver) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

void start_video() {
  if (is_set("SDL_VIDEODRIVER")) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("starting SDL's video", SDL_GetError());
    return;
  }
  // SDL would otherwise fall back to a driver that shows nothing and play on unseen. Wayland
  // is only tried where its runtime folder is set: libwayland complains on stderr otherwise.
  std::string tried;
  if (is_set("DISPLAY")) {
    if (start_video_on("x11")) return;
    tried = std::string("cannot reach DISPLAY=") + std::getenv("DISPLAY");
  } else {
    tried = "DISPLAY is not set";
  }
  const char* wayland = is_set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
  if (is_set("XDG_RUNTIME_DIR")) {
    // Without libdecor's plugin, libdecor says so in two lines and draws nothing: SDL then
    // asks the compositor for decorations instead, and the game says the one thing needed.
    if (!platform::has_decoration_plugin()) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    if (start_video_on("wayland")) return;
    tried += std::string(", and cannot reach the Wayland display ") + wayland;
  } else if (is_set("WAYLAND_DISPLAY")) {
    tried += std::string(", and WAYLAND_DISPLAY=") + wayland + " has no XDG_RUNTIME_DIR to be in";
  }
  fail("no display to show the window on", tried.c_str());
}

std::optional<unsigned> seed_from_environment() {
  const char* value = std::getenv(kSeedVariable);
  if (!value || *value == '\0') return std::nullopt;  // set empty, as unset
  unsigned seed = 0;
  const char* end = value + std::strlen(value);
  const auto [stop, error] = std::from_chars(value, end, seed);
  if (error != std::errc{} || stop != end) {
    fail(std::string(kSeedVariable) + " must be a whole number from 0 to 4294967295",
         (std::string("not \"") + value + "\"").c_str());
  }
  return seed;
}

}  // namespace zerrit
