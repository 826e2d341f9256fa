// Runs the real frame loop and prints how it paces, what it costs and what it allocates.
// It uses the video driver SDL picks (SDL_VIDEODRIVER), so it measures a real X window
// under Xvfb as well as the offscreen driver.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame_clock.h"
#include "game.h"
#include "measures.h"

namespace {

using Clock = std::chrono::steady_clock;
using zerrit::Game;
using zerrit::GameOptions;

long long allocations_so_far() {
  return measures::allocations().value_or(0);
}
double cpu_seconds() {
  return measures::process_cpu_seconds();
}
double server_cpu_seconds() {
  return measures::display_server_cpu_seconds().value_or(0);
}
double thread_cpu_ms() {
  return measures::thread_cpu_ms();
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Run {
  std::vector<double> intervals_ms;
  std::vector<double> present_intervals_ms;  // between the calls that hand frames to the window
  double wall_s = 0;
  double cpu_s = 0;
  double server_cpu_s = 0;  // the X server's, in the same time
  long long allocations_in_quiet_frames = 0;
  long long frames_with_label_changes = 0;
  long long level_ups = 0;  // each makes the second ball, picture and all
  long long allocations_in_level_ups = 0;
  long long frames_lost = 0;
  long long presents = 0;

  static double percentile(std::vector<double> sorted, double p) {
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
  }
  double percentile(double p) const { return percentile(intervals_ms, p); }
  double mean_fps() const { return intervals_ms.size() / wall_s; }
  double mean_present_fps() const {
    double total_ms = 0;
    for (double interval : present_intervals_ms) total_ms += interval;
    return present_intervals_ms.size() * 1000.0 / total_ms;
  }
  double server_percent() const { return 100 * server_cpu_s / wall_s; }
  double system_percent() const { return cpu_percent() + server_percent(); }
  double cpu_ms_per_frame() const { return cpu_s * 1000 / intervals_ms.size(); }
  double cpu_percent() const { return 100 * cpu_s / wall_s; }
};

// What the labels show; a frame that changes none of it must not allocate.
struct Shown {
  int level, score, highscore, fps;
  bool operator==(const Shown&) const = default;
};
Shown shown(const Game& game) {
  return {game.state.level, game.state.score, game.state.highscore,
          zerrit::rounded_fps(game.clock.fps())};
}

// Plays as two players who never miss: each paddle stands in front of the ball nearest to it
// of those coming its way, so no ball is lost and the game never shows the lost banner.
void stand_in_front(zerrit::Paddle& paddle, const zerrit::Ball* ball) {
  if (!ball) return;
  const int middle = ball->rect.y + zerrit::Ball::kSize / 2;
  paddle.position(paddle.rect.x, std::clamp(middle - zerrit::kPaddleHeight / 2, zerrit::kFieldTop,
                                            zerrit::kFieldBottom - zerrit::kPaddleHeight));
}
void keep_balls_in_play(Game& game) {
  zerrit::GameState& state = game.state;
  const std::pair<const zerrit::Ball*, double> balls[] = {
      {&state.ball1, state.ball1_speed.vx},
      {state.ball2 ? &*state.ball2 : nullptr, state.ball2_speed.vx}};
  const zerrit::Ball* to_blue = nullptr;
  const zerrit::Ball* to_red = nullptr;
  for (const auto& [ball, vx] : balls) {
    if (!ball) continue;
    if (vx < 0 && (!to_blue || ball->rect.x < to_blue->rect.x)) to_blue = ball;
    if (vx > 0 && (!to_red || ball->rect.x > to_red->rect.x)) to_red = ball;
  }
  stand_in_front(state.bluepaddle, to_blue);
  stand_in_front(state.redpaddle, to_red);
}

enum class Pacing { kGameClock, kWholeMilliseconds };

// Paces like a typical toolkit's clock: the frame's remainder, cut to whole ms, by SDL_Delay.
void whole_millisecond_tick(Uint32& last_tick) {
  const Uint32 frame_ms = 1000 / zerrit::kFrameCap;
  const Uint32 spent = SDL_GetTicks() - last_tick;
  if (spent < frame_ms) SDL_Delay(frame_ms - spent);
  last_tick = SDL_GetTicks();
}

void paced_frame(Game& game, Pacing pacing, Uint32& last_tick) {
  keep_balls_in_play(game);
  game.run_frame();
  if (pacing == Pacing::kWholeMilliseconds) whole_millisecond_tick(last_tick);
}

// Runs `frames` frames of `game` under one pacing and adds what they measure to `into`. A
// fresh clock starts the chunk with one frame that is not counted: its interval spans
// whatever ran before.
// The game clock draws only what changed; the reference, as typical games do, whole frames.
void run_chunk(Game& game, int frames, Pacing pacing, Run& into, int stall_at = -1) {
  game.clock = zerrit::FrameClock(pacing == Pacing::kGameClock ? zerrit::kFrameCap : 0);
  game.whole_frames = pacing == Pacing::kWholeMilliseconds;
  std::vector<Clock::time_point> presents;
  presents.reserve(static_cast<std::size_t>(frames) + 2);
  game.presenter.on_present = [&presents] { presents.push_back(Clock::now()); };
  Uint32 last_tick = SDL_GetTicks();
  paced_frame(game, pacing, last_tick);
  Shown drawn_last = shown(game);
  auto previous = Clock::now();
  const auto start = previous;
  const double cpu_start = cpu_seconds();
  const double server_start = server_cpu_seconds();
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == stall_at) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The labels drawn in a frame show the values from before it.
    const Shown drawn = shown(game);
    const long long allocations_before = allocations_so_far();
    paced_frame(game, pacing, last_tick);
    const long long allocated = allocations_so_far() - allocations_before;
    // The score, level and high-score labels of the next frame are rendered at the end of the
    // frame that changed their numbers.
    const Shown after = shown(game);
    const bool labels_changed = !(drawn == drawn_last) || after.score != drawn.score ||
                                after.level != drawn.level || after.highscore != drawn.highscore;
    drawn_last = drawn;
    if (after.level != drawn.level) {
      ++into.level_ups;
      into.allocations_in_level_ups += allocated;
    } else if (labels_changed) {
      ++into.frames_with_label_changes;
    } else {
      into.allocations_in_quiet_frames += allocated;
    }
    into.frames_lost += game.state.lost;
    const auto now = Clock::now();
    into.intervals_ms.push_back(ms(now - previous));
    previous = now;
  }
  into.cpu_s += cpu_seconds() - cpu_start;
  into.server_cpu_s += server_cpu_seconds() - server_start;
  into.wall_s += std::chrono::duration<double>(Clock::now() - start).count();
  game.presenter.on_present = nullptr;
  into.presents += static_cast<long long>(presents.size());
  // The first present is the uncounted frame's: it follows the fresh clock's start, not a wait.
  for (std::size_t at = 2; at < presents.size(); ++at) {
    into.present_intervals_ms.push_back(ms(presents[at] - presents[at - 1]));
  }
}

struct ClockComparison {
  Run game_clock, reference;
};

// Both clocks pace the same game in alternating chunks, so that a machine whose speed drifts
// during the run weighs on both alike. Chunks of two seconds disturbed the game clock's
// wake-ups (p99 8.40 ms against 8.36 ms); five seconds do not.
ClockComparison compare_clocks(int frames) {
  // Silent: the sound has a benchmark of its own (sound_bench.py), with a sound server.
  Game game({.seed = 11, .font_path = ZERRIT_BENCH_FONT, .sound = false});
  for (int warm = 0; warm < 20; ++warm) game.run_frame();
  constexpr int kChunk = 5 * zerrit::kFrameCap;
  ClockComparison result;
  for (int done = 0; done < frames; done += kChunk) {
    const int chunk = std::min(kChunk, frames - done);
    run_chunk(game, chunk, Pacing::kGameClock, result.game_clock);
    run_chunk(game, chunk, Pacing::kWholeMilliseconds, result.reference);
  }
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct CostPerFrame {
  double floor_ms, game_ms;
  double floor_allocations, game_allocations;  // a frame
  long long frames_lost;
};

// The floor of a frame (fill the window black and present it, nothing else) against the
// whole uncapped frame, in the same window: under X11 a second window costs differently. They
// run in alternating chunks, so that a machine whose speed drifts weighs on both alike; each
// figure is the median over the chunks. Uncapped, the frame-rate
// label changes nearly every frame and so is rendered again: that is part of the cost.
CostPerFrame uncapped_against_floor(int frames) {
  Game game({.seed = 11, .frame_cap = 0, .font_path = ZERRIT_BENCH_FONT, .sound = false});
  const Uint32 black = SDL_MapRGB(game.screen()->format, 0, 0, 0);
  constexpr int kChunk = 100;
  std::vector<double> floor_chunks, game_chunks;
  long long floor_allocations = 0, game_allocations = 0, frames_lost = 0;
  for (int done = 0; done < frames; done += kChunk) {
    long long allocations_before = allocations_so_far();
    double start = thread_cpu_ms();
    for (int frame = 0; frame < kChunk; ++frame) {
      SDL_FillRect(game.screen(), nullptr, black);
      SDL_UpdateWindowSurface(game.window.get());
    }
    floor_chunks.push_back((thread_cpu_ms() - start) / kChunk);
    floor_allocations += allocations_so_far() - allocations_before;
    allocations_before = allocations_so_far();
    start = thread_cpu_ms();
    for (int frame = 0; frame < kChunk; ++frame) {
      keep_balls_in_play(game);
      game.run_frame();
      frames_lost += game.state.lost;
    }
    game_chunks.push_back((thread_cpu_ms() - start) / kChunk);
    game_allocations += allocations_so_far() - allocations_before;
  }
  const double chunked_frames = static_cast<double>(floor_chunks.size() * kChunk);
  return {median(floor_chunks), median(game_chunks), floor_allocations / chunked_frames,
          game_allocations / chunked_frames, frames_lost};
}

struct SizeComparison {
  Run window, fullscreen;
  int width = 0, height = 0;
  bool by_window_manager = false;
};

// The same game at the cap in its 1280 × 720 window and filling the desktop, in alternating
// chunks. Without a window manager to honour the fullscreen request, the window is given the
// desktop's size instead: the game's work is the same.
SizeComparison window_against_fullscreen(int frames) {
  Game game({.seed = 11, .font_path = ZERRIT_BENCH_FONT, .sound = false});
  SDL_Window* window = game.window.get();
  SDL_Rect desktop{};
  SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &desktop);
  SizeComparison result;
  constexpr int kChunk = 5 * zerrit::kFrameCap;
  auto settle = [&game] {
    for (int frame = 0; frame < 30; ++frame) game.run_frame();
  };
  for (int done = 0; done < frames; done += kChunk) {
    const int chunk = std::min(kChunk, frames - done);
    run_chunk(game, chunk, Pacing::kGameClock, result.window);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    settle();
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    result.by_window_manager = width == desktop.w && height == desktop.h;
    if (!result.by_window_manager) {
      SDL_SetWindowSize(window, desktop.w, desktop.h);
      settle();
    }
    SDL_GetWindowSize(window, &result.width, &result.height);
    run_chunk(game, chunk, Pacing::kGameClock, result.fullscreen);
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, zerrit::kWindowWidth, zerrit::kWindowHeight);
    settle();
  }
  return result;
}

struct QuietComparison {
  Run playing, lost;
};

// The same game at the cap, in alternating chunks, played by players who never miss and then
// lost with nobody playing: the lost picture standing still, as it stands most of the time a
// game is left alone.
QuietComparison lost_against_playing(int frames) {
  Game game({.seed = 11, .font_path = ZERRIT_BENCH_FONT, .sound = false});
  constexpr int kChunk = 5 * zerrit::kFrameCap;
  QuietComparison result;
  for (int done = 0; done < frames; done += kChunk) {
    const int chunk = std::min(kChunk, frames - done);
    if (game.state.lost) {
      SDL_Event space{};
      space.type = SDL_KEYDOWN;
      space.key.keysym.scancode = SDL_SCANCODE_SPACE;
      space.key.keysym.sym = SDLK_SPACE;
      SDL_PushEvent(&space);
      game.run_frame();
    }
    run_chunk(game, chunk, Pacing::kGameClock, result.playing);
    // Through the blue paddle's side: lost, with nothing in play that moves.
    game.state.ball1.set_position(-50, 400);
    for (int settle = 0; settle < zerrit::kFrameCap; ++settle) game.run_frame();
    run_chunk(game, chunk, Pacing::kGameClock, result.lost);
  }
  return result;
}

void print_quiet(const char* name, const Run& r) {
  std::printf(
      "%s: game %.2f %% + display server %.2f %% = %.2f %% of one core, %.1f presents a"
      " second, %.3f fps\n",
      name, r.cpu_percent(), r.server_percent(), r.system_percent(), r.presents / r.wall_s,
      r.mean_fps());
}

void print_run(const char* name, const Run& r) {
  std::printf(
      "%s: frames %zu, mean %.3f fps, interval p50 %.3f ms, p99 %.3f ms, min %.3f ms,"
      " max %.3f ms\n",
      name, r.intervals_ms.size(), r.mean_fps(), r.percentile(0.5), r.percentile(0.99),
      *std::min_element(r.intervals_ms.begin(), r.intervals_ms.end()),
      *std::max_element(r.intervals_ms.begin(), r.intervals_ms.end()));
  std::printf("%s: cpu %.4f ms/frame, %.2f %% of one core; %lld frames with the game lost\n", name,
              r.cpu_ms_per_frame(), r.cpu_percent(), r.frames_lost);
  const std::vector<double>& at_present = r.present_intervals_ms;
  std::printf(
      "%s at the presents: mean %.3f fps, interval p50 %.3f ms, p99 %.3f ms, min %.3f ms,"
      " max %.3f ms\n",
      name, r.mean_present_fps(), Run::percentile(at_present, 0.5),
      Run::percentile(at_present, 0.99), *std::min_element(at_present.begin(), at_present.end()),
      *std::max_element(at_present.begin(), at_present.end()));
  if (measures::display_server_cpu_seconds()) {
    std::printf("%s whole system: %.2f %% of one core = game %.2f %% + display server %.2f %%\n",
                name, r.system_percent(), r.cpu_percent(), r.server_percent());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto process_start = Clock::now();
  int frames = 2400;
  // Only the lost picture beside play, for a script that sets other figures beside them.
  bool only_lost_and_playing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::max(100, std::atoi(argv[i + 1]));
    }
    if (std::strcmp(argv[i], "--lost-and-playing") == 0) only_lost_and_playing = true;
  }
  try {
    if (only_lost_and_playing) {
      const QuietComparison quiet = lost_against_playing(frames);
      print_quiet("lost standing still", quiet.lost);
      print_quiet("playing beside it", quiet.playing);
      return 0;
    }
    double startup_ms = 0;
    {
      Game game({.seed = 11, .font_path = ZERRIT_BENCH_FONT, .sound = false});
      game.run_frame();
      startup_ms = ms(Clock::now() - process_start);
    }
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    std::printf("video driver: %s\n", driver ? driver : "(SDL's choice)");
    std::printf("start-up to first presented frame: %.1f ms\n", startup_ms);

    const ClockComparison clocks = compare_clocks(frames);
    const Run& game_clock = clocks.game_clock;
    const Run& reference = clocks.reference;
    print_run("game clock", game_clock);

    print_run("whole-ms reference", reference);
    std::printf(
        "ratios game/reference: fps %.4f, cpu per second %.3f, whole-system cpu per second %.3f\n",
        game_clock.mean_fps() / reference.mean_fps(),
        game_clock.cpu_percent() / reference.cpu_percent(),
        game_clock.system_percent() / reference.system_percent());

    // A frame that takes 100 ms: the frames after it keep the normal interval.
    const int stall_at = 200;
    Run stalled;
    {
      Game game({.seed = 11, .font_path = ZERRIT_BENCH_FONT, .sound = false});
      run_chunk(game, stall_at + 121, Pacing::kGameClock, stalled, stall_at);
    }
    const auto after = stalled.intervals_ms.begin() + stall_at + 1;
    std::printf(
        "after a 100 ms stall: stall frame %.3f ms, next 120 frames min %.3f ms,"
        " max %.3f ms\n",
        stalled.intervals_ms[stall_at], *std::min_element(after, stalled.intervals_ms.end()),
        *std::max_element(after, stalled.intervals_ms.end()));

    const SizeComparison sizes = window_against_fullscreen(frames);
    std::printf(
        "fullscreen %dx%d (%s): cpu %.4f ms/frame, %.2f %% of one core; in the 1280x720"
        " window alongside: %.4f ms/frame, %.2f %%\n",
        sizes.width, sizes.height,
        sizes.by_window_manager ? "by the window manager" : "window sized to the desktop",
        sizes.fullscreen.cpu_ms_per_frame(), sizes.fullscreen.cpu_percent(),
        sizes.window.cpu_ms_per_frame(), sizes.window.cpu_percent());

    const CostPerFrame cost = uncapped_against_floor(4 * frames);
    std::printf("uncapped: %.4f ms/frame cpu; fill+present floor %.4f ms/frame; ratio %.3f\n",
                cost.game_ms, cost.floor_ms, cost.game_ms / cost.floor_ms);
    std::printf("uncapped: %lld frames with the game lost\n", cost.frames_lost);

    // Under X11 SDL's present allocates by itself; the floor shows how much.
    if (measures::allocations()) {
      std::printf("uncapped: %.2f allocations a frame\n", cost.game_allocations);
    }
    const long long quiet_frames = static_cast<long long>(game_clock.intervals_ms.size()) -
                                   game_clock.frames_with_label_changes - game_clock.level_ups;
    if (!measures::allocations()) {
      std::printf("allocations: not counted on this system\n");
    } else {
      std::printf(
          "allocations in frames whose labels did not change: %.2f a frame (%lld in %lld frames);"
          " fill+present alone: %.2f a frame\n",
          static_cast<double>(game_clock.allocations_in_quiet_frames) / quiet_frames,
          game_clock.allocations_in_quiet_frames, quiet_frames, cost.floor_allocations);
      std::printf(
          "not counted there: %lld frames that changed a label, %lld level-up frames, which make "
          "the"
          " second ball (%lld allocations)\n",
          game_clock.frames_with_label_changes, game_clock.level_ups,
          game_clock.allocations_in_level_ups);
    }
    const QuietComparison quiet = lost_against_playing(frames);
    print_quiet("lost standing still", quiet.lost);
    print_quiet("playing beside it", quiet.playing);
    std::printf("peak resident memory: %.1f MiB\n", measures::peak_resident_mib());
  } catch (const zerrit::PlatformError& error) {
    std::fprintf(stderr, "frame_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
