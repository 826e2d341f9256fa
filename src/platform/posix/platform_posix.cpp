#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "messages.h"
#include "platform.h"
#include "sdl_handles.h"

namespace zerrit::platform {
namespace {

// How long the frame loop has to end the game on a signal's close request, and to shut down.
constexpr std::chrono::milliseconds kGraceAfterSignal{500};

// A signal handler reaches only what is static.
struct EndingSignals {
  std::array<void (*)(int), NSIG> sdl_handler{};  // SDL's, which queues the close request
  int wake_watchdog = -1;                         // takes each signal's number
  std::atomic<bool> play_ended{false};            // only the shutdown is left
};
EndingSignals ending_signals;

void on_ending_signal(int number) {
  const int saved_errno = errno;
  // SDL's handler puts itself in place of this one: the watchdog needs no second signal.
  ending_signals.sdl_handler[number](number);
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = write(ending_signals.wake_watchdog, &byte, 1);
  errno = saved_errno;
}

void watch_for_a_hung_display(int signals) {
  unsigned char number = 0;
  ssize_t got = 0;
  do {
    got = read(signals, &number, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1) return;
  std::this_thread::sleep_for(kGraceAfterSignal);
  // The game is still here: its display holds the start-up or a frame, or the shutdown of a
  // game that has done what it was asked, which ends as a close does.
  _exit(ending_signals.play_ended.load() ? 0 : 128 + number);
}

}  // namespace

void play_has_ended() {
  ending_signals.play_ended.store(true);
}

void end_on_signals() {
  if (ending_signals.wake_watchdog == -1) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) fail("watching for signals", std::strerror(errno));
    fcntl(ends[1], F_SETFL, O_NONBLOCK);  // a handler never waits
    ending_signals.wake_watchdog = ends[1];
    // Blocked in the watchdog, the signals interrupt the thread that waits on the display.
    sigset_t ending{}, before{};
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    std::thread(watch_for_a_hung_display, ends[0]).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  for (const int number : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    // Only SDL's handler is taken in: a signal ignored (a job started in the background)
    // stays so, and one that SDL was told to leave alone ends the process at once anyway.
    if (now.sa_handler == on_ending_signal || (now.sa_flags & SA_SIGINFO) ||
        now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) {
      continue;
    }
    ending_signals.sdl_handler[number] = now.sa_handler;
    now.sa_handler = on_ending_signal;
    sigaction(number, &now, nullptr);
  }
}

void prepare_process() {
  // Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no file or
  // connection opened later (the X connection among them) takes a standard stream's number.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one: the lower ones are open.
    const int placeholder = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (placeholder != fd && placeholder != -1) close(placeholder);
  }
  // A reader that went away must not end the program: writing just fails from then on.
  std::signal(SIGPIPE, SIG_IGN);
}

SDL_RWops* open_font_file(const char* path, const std::string& shown_as) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1 && errno == ENOENT)
    throw PlatformError(no_font_file(shown_as, where_looked_for(path)));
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

std::FILE* open_regular_file(const char* path, std::string& why) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat about {};
  if (fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
    close(fd);
    why = "not a regular file";
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    why = std::strerror(errno);
    close(fd);
  }
  return file;
}

std::FILE* create_file(const char* path, std::string& why) {
  std::FILE* file = std::fopen(path, "wbe");
  if (!file) why = std::strerror(errno);
  return file;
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

void stop_to_be_looked_at() {
  std::raise(SIGSTOP);
}

void use_precise_timers() {
  // The kernel may otherwise wake the thread up to 50 µs late, which shows as uneven frames.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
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

void tell_player(const std::string& line) {
  // One write, so that the line is never split by another process's output.
  std::cerr << (line + '\n') << std::flush;
}

}  // namespace zerrit::platform
