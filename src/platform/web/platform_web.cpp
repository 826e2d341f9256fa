// The browser's side of the platform: the page owns the loop and shows what the player is
// told; the font is a file the page put in emscripten's memory file system before the start.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "messages.h"
#include "platform.h"
#include "sdl_handles.h"

extern "C" {
// The page's own (packaging/web/library.js): one line shown over the canvas, the count of
// frames run, which the page keeps for whoever measures it, and the end of a display frame,
// when what its frames changed goes on the canvas.
void zerrit_show_line(const char* line);
void zerrit_frames_ran(int count);
void zerrit_end_display_frame();
}

namespace zerrit::platform {
namespace {

// Longer than this between two display frames, the page was out of sight (browsers stop
// its frames) or the machine stalled: the time is not owed, and no burst makes it up.
constexpr double kLongestGapMs = 250;

struct FrameLoop {
  std::function<bool()> frame;
  double period_ms = 0;
  double owed_ms = 0;
  double last_ms = -1;
  // The page's time that the game counts (since the first display frame, less the gaps not
  // owed), and when on it the running frame was owed.
  double counted_ms = 0;
  double due_ms = 0;
  bool ended = false;  // the game ended, or what went wrong was told
};

// Lives as long as the page: the loop never returns to free it, and the clock reads it.
FrameLoop& page_loop() {
  static FrameLoop loop;
  return loop;
}

// The replay dropped onto the page last, until the game takes it.
std::optional<HandedReplay>& dropped_replay() {
  static std::optional<HandedReplay> dropped;
  return dropped;
}

// Runs the frames real time owes; false once the loop is to end.
bool run_owed_frames(FrameLoop& loop) {
  const double now = emscripten_get_now();
  int frames = 1;  // the first display frame shows the first frame
  if (loop.last_ms >= 0) {
    const double gap = now - loop.last_ms;
    if (gap <= kLongestGapMs) {
      loop.owed_ms += gap;
      loop.counted_ms += gap;
    }
    frames = static_cast<int>(std::floor(loop.owed_ms / loop.period_ms));
    loop.owed_ms -= frames * loop.period_ms;
  }
  loop.last_ms = now;
  zerrit_frames_ran(frames);
  try {
    for (int i = 0; i < frames; ++i) {
      // When real time owed it: a period before the next frame, the last one owed_ms ago.
      loop.due_ms = loop.counted_ms - loop.owed_ms - (frames - 1 - i) * loop.period_ms;
      if (!loop.frame()) return false;
    }
  } catch (const PlatformError& error) {
    tell_player(std::string("zerrit: ") + error.what());
    return false;
  }
  return true;
}

void one_display_frame(void* arg) {
  FrameLoop& loop = *static_cast<FrameLoop*>(arg);
  const bool going_on = run_owed_frames(loop);
  // The browser shows what the display frame ends with: it reaches the canvas once.
  zerrit_end_display_frame();
  if (!going_on) {
    loop.ended = true;
    emscripten_cancel_main_loop();
  }
}

}  // namespace

// Called by the page (packaging/web/index.html) with a file dropped onto it, once it lies at
// `path`: the game shows it from its next frame, as a replay given by the page's address.
// False where there is no game to show it (one that could not start).
extern "C" EMSCRIPTEN_KEEPALIVE bool zerrit_replay_dropped(const char* path, const char* name) {
  FrameLoop& loop = page_loop();
  if (!loop.frame) return false;
  dropped_replay() = HandedReplay{path, name};
  // A game that has ended plays on with it, its time from here.
  if (loop.ended) {
    loop.ended = false;
    loop.last_ms = -1;
    loop.owed_ms = 0;
    emscripten_set_main_loop_arg(one_display_frame, &loop, 0, 0);
  }
  return true;
}

void prepare_process() {}

// A page has no signals; closing it ends everything.
void end_on_signals() {}
void play_has_ended() {}

void start_video() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("starting SDL's video", SDL_GetError());
}

SDL_RWops* open_font_file(const char* path, const std::string& shown_as) {
  struct stat about {};
  if (stat(path, &about) != 0) {
    // The page puts the font it finds beside it in the game's working folder.
    if (errno == ENOENT) throw PlatformError(no_font_file(shown_as, "beside the page"));
    fail("opening the font file " + shown_as, std::strerror(errno));
  }
  if (!S_ISREG(about.st_mode)) fail("opening the font file " + shown_as, "not a regular file");
  SDL_RWops* stream = SDL_RWFromFile(path, "rb");
  if (!stream) fail("opening the font file " + shown_as, SDL_GetError());
  return stream;
}

// The browser never lets a page sleep: the display's frames pace it, and the clock only
// measures (see clock_cap).
std::FILE* open_regular_file(const char* path, std::string& why) {
  struct stat about {};
  if (stat(path, &about) != 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(about.st_mode)) {
    why = "not a regular file";
    return nullptr;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (!file) why = std::strerror(errno);
  return file;
}

std::FILE* create_file(const char* path, std::string& why) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) why = std::strerror(errno);
  return file;
}

void sleep_until(std::chrono::steady_clock::time_point) {}

void run_frames(int frames_per_second, const std::function<bool()>& frame) {
  FrameLoop& loop = page_loop();
  loop = FrameLoop{.frame = frame, .period_ms = 1000.0 / frames_per_second};
  // A rate of 0: at the display's frames. Leaving this call unwinds the stack, whose memory
  // the later frames use again: the frame keeps nothing there (the game is on the heap).
  emscripten_set_main_loop_arg(one_display_frame, &loop, 0, 1);
}

int clock_cap(int) {
  return 0;
}

std::chrono::steady_clock::time_point clock_now() {
  const std::chrono::duration<double, std::milli> due{page_loop().due_ms};
  return std::chrono::steady_clock::time_point{
      std::chrono::round<std::chrono::steady_clock::duration>(due)};
}

void stop_to_be_looked_at() {}
std::optional<HandedReplay> take_handed_replay() {
  return std::exchange(dropped_replay(), std::nullopt);
}

void use_precise_timers() {}

long write_standard_output_now(const char* bytes, std::size_t count) {
  // The console takes whole lines at once.
  return static_cast<long>(std::fwrite(bytes, 1, count, stdout));
}

void tell_player(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  zerrit_show_line(line.c_str());
}

}  // namespace zerrit::platform
