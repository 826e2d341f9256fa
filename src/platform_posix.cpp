#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform.h"
#include "sdl_handles.h"

namespace zerrit::platform {
namespace {

bool is_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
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

void sleep_until(std::chrono::steady_clock::time_point deadline) {
  // steady_clock is CLOCK_MONOTONIC; an absolute wait is immune to how long the call takes.
  const auto since_epoch = deadline.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  timespec wake{};
  wake.tv_sec = static_cast<time_t>(seconds.count());
  wake.tv_nsec = static_cast<long>((since_epoch - seconds).count());
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

void use_precise_timers() {
  // The kernel may otherwise wake the thread up to 50 µs late, which shows as uneven frames.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void ignore_broken_pipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

long write_standard_output_now(const char* bytes, std::size_t count) {
  // Standard output's descriptor is shared with whoever started the game, so it is not made
  // non-blocking; a write no larger than PIPE_BUF where poll finds room does not wait.
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  const int ready = poll(&output, 1, 0);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  if (output.revents & (POLLERR | POLLNVAL)) return -1;
  const ssize_t written = write(STDOUT_FILENO, bytes, std::min<std::size_t>(count, PIPE_BUF));
  if (written >= 0) return written;
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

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

}  // namespace zerrit::platform
