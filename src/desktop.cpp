#include "desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

void reserve_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one: the lower ones are open.
    const int placeholder = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (placeholder != fd && placeholder != -1) close(placeholder);
  }
}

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
    if (!has_decoration_plugin()) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    if (start_video_on("wayland")) return;
    tried += std::string(", and cannot reach the Wayland display ") + wayland;
  } else if (is_set("WAYLAND_DISPLAY")) {
    tried += std::string(", and WAYLAND_DISPLAY=") + wayland + " has no XDG_RUNTIME_DIR to be in";
  }
  fail("no display to show the window on", tried.c_str());
}

bool has_decoration_plugin() {
  const char* folder =
      is_set("LIBDECOR_PLUGIN_DIR") ? std::getenv("LIBDECOR_PLUGIN_DIR") : ZERRIT_LIBDECOR_PLUGINS;
  DIR* plugins = opendir(folder);
  if (!plugins) return false;
  bool found = false;
  while (const dirent* entry = readdir(plugins)) {
    const std::string_view name = entry->d_name;
    if (name.size() > 3 && name.substr(name.size() - 3) == ".so") found = true;
  }
  closedir(plugins);
  return found;
}

SDL_RWops* open_regular_file(const char* path, const std::string& shown_as) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) fail("opening the font file " + shown_as, std::strerror(errno));
  struct stat about {};
  if (fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
    close(fd);
    fail("opening the font file " + shown_as, "not a regular file");
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    fail("opening the font file " + shown_as, std::strerror(errno));
  }
  SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
  if (!stream) {
    std::fclose(file);
    fail("opening the font file " + shown_as, SDL_GetError());
  }
  return stream;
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
