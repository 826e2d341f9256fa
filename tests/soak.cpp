// A long seeded session: players who follow the ball, mashing any key at any time, with the
// rules' guarantees checked after every frame. Prints frames, a checksum of the final state
// and the resident memory growth after warm-up as its last lines.
#include <SDL.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "play.h"

namespace {

using zerrit::Ball;
using zerrit::GameState;
using zerrit::Velocity;

[[noreturn]] void broken(long long frame, const std::string& what) {
  std::fprintf(stderr, "soak: frame %lld: %s\n", frame, what.c_str());
  std::exit(1);
}

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct BallSnapshot {
  int x, y;
  Velocity speed;
};

struct Snapshot {
  BallSnapshot ball1, ball2;
  bool has_ball2, lost;
  int score, highscore, level, blue_top, red_top;

  explicit Snapshot(const GameState& s)
      : ball1{s.ball1.rect.x, s.ball1.rect.y, s.ball1_speed},
        ball2{s.ball2 ? s.ball2->rect.x : 0, s.ball2 ? s.ball2->rect.y : 0, s.ball2_speed},
        has_ball2(s.ball2.has_value()),
        lost(s.lost),
        score(s.score),
        highscore(s.highscore),
        level(s.level),
        blue_top(s.bluepaddle.rect.y),
        red_top(s.redpaddle.rect.y) {}
};

// Every speed the rules can give: 2 × 1.25^k at level 1, × 1.5 at 10, 1 and 1.25 at level 2.
const std::set<double> kBallSpeedsX{0, 1, 1.25, 2, 2.5, 3.125, 3.90625, 4.8828125, 7.32421875};
const std::set<double> kBallSpeedsY{0, 1, 2};

bool moved_or_placed(int before, int after, double speed, std::initializer_list<int> places,
                     bool new_start) {
  if (after == zerrit::Rect::truncate(before + speed)) return true;
  for (int place : places) {
    if (after == place) return true;
  }
  return new_start && after >= zerrit::kBallLowestY && after <= zerrit::kBallHighestY;
}

void check(long long frame, const Snapshot& was, const GameState& s) {
  const Snapshot now(s);
  if (s.level != 1 && s.level != 2) broken(frame, "level " + std::to_string(s.level));
  if ((s.level == 2) != s.ball2.has_value()) {
    broken(frame, "the balls do not match the level");
  }
  // Space can restart in the very frame whose rules found the loss, so a restart is told by
  // its result: the first ball back at the start, moving as a new game's does.
  const bool restarted = !s.lost && s.ball1.rect.x == zerrit::kBallStartX &&
                         s.ball1_speed == zerrit::kBall1StartSpeed && (was.lost || s.score == 0);
  const bool levelled_up = was.level == 1 && s.level == 2;
  if (restarted) {
    if (s.score != 0) broken(frame, "a restart that kept the score");
    if (s.highscore != std::max(was.highscore, was.score)) broken(frame, "high score at restart");
  } else {
    const int gained = s.score - was.score;
    if (gained < 0 || gained > 2) broken(frame, "score jumped by " + std::to_string(gained));
    if (s.highscore != was.highscore) broken(frame, "high score changed outside a restart");
  }
  for (const Velocity& v : {s.ball1_speed, s.ball2_speed}) {
    if (!kBallSpeedsX.count(std::abs(v.vx)) || !kBallSpeedsY.count(std::abs(v.vy))) {
      broken(frame, "a speed the rules cannot produce: " + std::to_string(v.vx) + ", " +
                        std::to_string(v.vy));
    }
  }
  if (s.lost) {
    const bool parked =
        s.ball1.rect.x == 600 && s.ball1.rect.y == 400 && s.ball1_speed == Velocity{0, 0} &&
        (!s.ball2 ||
         (s.ball2->rect.x == 700 && s.ball2->rect.y == 400 && s.ball2_speed == Velocity{0, 0}));
    if (!parked) broken(frame, "lost, but a ball is not parked at rest");
  } else if (s.ball1_speed.vx == 0 || s.ball1_speed.vy == 0) {
    broken(frame, "in play with the first ball at rest");
  }
  const bool fresh_ball1 = restarted || levelled_up;
  if (!moved_or_placed(was.ball1.x, now.ball1.x, was.ball1.speed.vx, {600, 640}, false) ||
      !moved_or_placed(was.ball1.y, now.ball1.y, was.ball1.speed.vy, {400}, fresh_ball1)) {
    char jump[160];
    std::snprintf(jump, sizeof jump, "the first ball jumped from (%d, %d) by (%g, %g) to (%d, %d)",
                  was.ball1.x, was.ball1.y, was.ball1.speed.vx, was.ball1.speed.vy, now.ball1.x,
                  now.ball1.y);
    broken(frame, jump);
  }
  for (const Ball* ball : {&s.ball1, s.ball2 ? &*s.ball2 : nullptr}) {
    if (!ball) continue;
    if (ball->rect.x < -50 || ball->rect.x > 1330 || ball->rect.y < 50 || ball->rect.y > 770) {
      broken(frame, "a ball far outside the window");
    }
  }
  for (int top : {now.blue_top, now.red_top}) {
    if (top < 98 || top > 622) broken(frame, "a paddle past its limit: " + std::to_string(top));
  }
}

// A player who mostly follows the ball, and now and then presses or releases anything.
class SeededPlayer {
 public:
  explicit SeededPlayer(unsigned seed) : random_(seed) {}

  const std::vector<SDL_Event>& events_for(const GameState& state) {
    events_.clear();
    for (const SDL_Event& event : follower_.keys_for(state)) push(event);
    if (chance(0.01)) {
      static constexpr SDL_Scancode kKeys[] = {
          SDL_SCANCODE_W,     SDL_SCANCODE_S, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN,
          SDL_SCANCODE_SPACE, SDL_SCANCODE_A, SDL_SCANCODE_Q,  SDL_SCANCODE_RETURN};
      const SDL_Scancode key = kKeys[random_() % std::size(kKeys)];
      // One draw at a time, so every compiler plays the same game from the same seed.
      const Uint32 type = chance(0.5) ? SDL_KEYDOWN : SDL_KEYUP;
      const bool repeat = chance(0.2);
      push(zerrit::testing::key_event(type, key, repeat));
    }
    if (state.lost && chance(0.05)) push(zerrit::testing::key_down(SDL_SCANCODE_SPACE));
    return events_;
  }

 private:
  bool chance(double p) { return std::uniform_real_distribution<double>{0, 1}(random_) < p; }
  void push(SDL_Event event) { events_.push_back(event); }

  std::mt19937 random_;
  zerrit::testing::FollowingPlayers follower_;
  std::vector<SDL_Event> events_;
};

// The positions, speeds and counts, as this soak has always summed them: its known results
// stay comparable from one version of the game to the next.
std::uint64_t positions_checksum(const GameState& s) {
  std::uint64_t sum = 1469598103934665603ULL;
  auto mix = [&sum](long long value) {
    sum = (sum ^ static_cast<std::uint64_t>(value)) * 1099511628211ULL;
  };
  for (long long v : {s.ball1.rect.x, s.ball1.rect.y, s.bluepaddle.rect.y, s.redpaddle.rect.y})
    mix(v);
  mix(s.score);
  mix(s.highscore);
  mix(s.level);
  mix(s.lost);
  mix(static_cast<long long>(s.ball1_speed.vx * 1e6));
  mix(static_cast<long long>(s.ball1_speed.vy * 1e6));
  if (s.ball2) {
    mix(s.ball2->rect.x);
    mix(s.ball2->rect.y);
  }
  return sum;
}

struct Totals {
  std::uint64_t checksum = 0;
  std::uint64_t state_checksum = 0;
  long long games_lost = 0, level_ups = 0;
  long growth_kib = 0, resident_kib = 0, heap_growth_bytes = 0;
};

// One frame of the whole game, drawing included, or of the rules alone.
class Session {
 public:
  Session(unsigned seed, bool rules_only) {
    if (rules_only) {
      rules_ = std::make_unique<GameState>(seed);
    } else {
      game_ = std::make_unique<zerrit::Game>(zerrit::GameOptions{
          .seed = seed, .frame_cap = 0, .font_path = ZERRIT_SOAK_FONT, .out = &out});
    }
  }
  GameState& state() { return rules_ ? *rules_ : game_->state; }
  void frame(const std::vector<SDL_Event>& events) {
    if (rules_) {
      zerrit::testing::play_frame(*rules_, out, events);
      return;
    }
    for (SDL_Event event : events) SDL_PushEvent(&event);
    game_->run_frame();
  }
  std::ostringstream out;

 private:
  std::unique_ptr<GameState> rules_;
  std::unique_ptr<zerrit::Game> game_;
};

Totals soak(long long frames, unsigned seed, bool rules_only) {
  Session session(seed, rules_only);
  GameState& state = session.state();
  SeededPlayer player(seed);
  Totals totals;
  long warm_resident = 0, warm_heap = 0;
  for (long long frame = 0; frame < frames; ++frame) {
    const std::vector<SDL_Event>& events = player.events_for(state);
    const Snapshot was(state);
    session.frame(events);
    state.running = true;  // the player may not close the window
    check(frame, was, state);
    totals.games_lost += !was.lost && state.lost;
    const bool levelled_up = was.level == 1 && state.level == 2;
    totals.level_ups += levelled_up;
    // The line goes out in the frame of the level-up, once; the buffer is emptied each frame
    // so that it does not count as the program's memory growing.
    if (session.out.str() != (levelled_up ? "level 2\n" : "")) {
      broken(frame, "the level-up line was not written exactly once at the level-up");
    }
    session.out.str("");
    if ((frame + 1) % 10000 == 0) {
      // A quarter of the run is warm-up: code paths such as the first level-up touch new
      // pages long after the start.
      const long resident = resident_kib();
      const long heap = static_cast<long>(mallinfo2().uordblks);
      if (frame + 1 <= std::max<long long>(frames / 4, 20000)) {
        warm_resident = resident;
        warm_heap = heap;
      }
      totals.growth_kib = resident - warm_resident;
      totals.heap_growth_bytes = heap - warm_heap;
      totals.resident_kib = resident;
    }
  }
  totals.checksum = positions_checksum(state);
  totals.state_checksum = zerrit::checksum(state);
  return totals;
}

}  // namespace

int main(int argc, char** argv) {
  long long frames = 1'000'000;
  unsigned seed = 20261224;
  bool rules_only = false;
  const char* expected = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rules-only") == 0) rules_only = true;
    if (i + 1 == argc) break;
    if (std::strcmp(argv[i], "--expect") == 0) expected = argv[i + 1];
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoll(argv[i + 1]);
    if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atol(argv[i + 1]));
  }
  try {
    const Totals first = soak(frames, seed, rules_only);
    const long long replay_frames = std::min<long long>(frames, 50'000);
    const Totals again = soak(replay_frames, seed, rules_only);
    const Totals replay_reference =
        replay_frames == frames ? first : soak(replay_frames, seed, rules_only);
    if (again.checksum != replay_reference.checksum ||
        again.state_checksum != replay_reference.state_checksum) {
      std::fprintf(stderr, "soak: the same seed gave two different games\n");
      return 1;
    }
    std::printf("soak: %lld %s frames, %lld games lost, %lld level-ups\n", frames,
                rules_only ? "rule" : "drawn", first.games_lost, first.level_ups);
    std::printf("soak: same seed replayed: %lld frames matched twice\n", replay_frames);
    std::printf(
        "soak: resident %ld KiB; after warm-up, resident growth %ld KiB, heap in use"
        " growth %ld bytes\n",
        first.resident_kib, first.growth_kib, first.heap_growth_bytes);
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(first.checksum));
    std::printf("soak: checksum %s\n", sum);
    std::printf("soak: state checksum %016llx\n",
                static_cast<unsigned long long>(first.state_checksum));
    // The known result of this seed and length: any change to what the rules do shows here.
    if (expected && std::strcmp(expected, sum) != 0) {
      std::fprintf(stderr, "soak: checksum %s, expected %s: the rules played a different game\n",
                   sum, expected);
      return 1;
    }
  } catch (const zerrit::PlatformError& error) {
    std::fprintf(stderr, "soak: %s\n", error.what());
    return 1;
  }
  return 0;
}
