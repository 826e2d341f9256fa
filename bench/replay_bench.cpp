// Prints what replays cost: the size of ten minutes of two players' play, what recording
// costs a frame beside playing without it (and what it allocates), and how many frames a
// second --verify's check plays.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "frame_step.h"
#include "game_state.h"
#include "measures.h"
#include "replay_files.h"
#include "replay_format.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kTenMinutes = 10 * 60 * 120;

// Two players: each follows the ball with their paddle's keys, now and then looks away and
// loses, starts again, and pauses once in a while; the frame's commands as the keyboard
// would give them.
class Players {
 public:
  zerrit::FrameCommands commands_for(const zerrit::GameState& state, long long frame) {
    zerrit::FrameCommands commands;
    const bool looking = frame % 9000 < 7000;
    follow(commands, state.bluepaddle, zerrit::Side::blue, zerrit::kKeyW, zerrit::kKeyS, looking,
           blue_);
    follow(commands, state.redpaddle, zerrit::Side::red, zerrit::kKeyUp, zerrit::kKeyDown, looking,
           red_);
    if (state.lost && frame % 60 == 0) commands.add({.ask = zerrit::PlayInput::Ask::new_game});
    if (frame % 12000 == 3000 || frame % 12000 == 3200) {
      commands.add({.ask = zerrit::PlayInput::Ask::pause_key});
    }
    target_ = state.ball1.rect.y + zerrit::Ball::kSize / 2;
    return commands;
  }

 private:
  struct Held {
    int by = zerrit::kNoInput;
  };
  void follow(zerrit::FrameCommands& commands, const zerrit::Paddle& paddle, zerrit::Side side,
              int up, int down, bool looking, Held& held) {
    const int middle = paddle.rect.y + zerrit::kPaddleHeight / 2;
    const int wanted = !looking                ? held.by
                       : target_ < middle - 10 ? up
                       : target_ > middle + 10 ? down
                                               : zerrit::kNoInput;
    if (wanted == held.by) return;
    if (held.by != zerrit::kNoInput) {
      commands.add({.ask = zerrit::PlayInput::Ask::release, .side = side, .by = held.by});
    }
    if (wanted != zerrit::kNoInput) {
      commands.add({.ask = zerrit::PlayInput::Ask::press,
                    .side = side,
                    .direction = wanted == up ? zerrit::Direction::up : zerrit::Direction::down,
                    .by = wanted});
    }
    held.by = wanted;
  }

  Held blue_, red_;
  int target_ = 360;
};

// Ten minutes of play, each frame's commands and the bytes of its replay.
struct Played {
  std::vector<zerrit::FrameCommands> frames;
  std::vector<std::uint8_t> replay;
  int games = 1;
};

Played play_ten_minutes() {
  Played played;
  zerrit::ReplayEncoder encoder;
  const auto keep = [&played](zerrit::ReplayEncoder::Bytes bytes) {
    played.replay.insert(played.replay.end(), bytes.data, bytes.data + bytes.size);
  };
  keep(encoder.header({.game_version = "1.0", .seed = 7}));
  zerrit::GameState state{7};
  Players players;
  for (long long frame = 0; frame < kTenMinutes; ++frame) {
    played.frames.push_back(players.commands_for(state, frame));
    const bool was_lost = state.lost;
    zerrit::step(state, played.frames.back());
    played.games += was_lost && !state.lost;
    keep(encoder.frame(played.frames.back(), state));
  }
  keep(encoder.end(state));
  return played;
}

// Nanoseconds a frame for stepping the same ten minutes, with a recorder or without.
double stepping(const Played& played, zerrit::ReplayRecorder* recorder,
                std::optional<long long>& allocations) {
  zerrit::GameState state{7};
  const std::optional<long long> before = measures::allocations();
  const auto start = Clock::now();
  for (const zerrit::FrameCommands& commands : played.frames) {
    zerrit::step(state, commands);
    if (recorder) recorder->frame(commands, state);
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  const std::optional<long long> after = measures::allocations();
  if (before && after) allocations = *after - *before;
  if (recorder) recorder->finish(state);
  return ns / static_cast<double>(played.frames.size());
}

}  // namespace

int main() {
  const Played played = play_ten_minutes();
  std::printf("replay: 10 minutes of two players' play (%d games) in %zu bytes (%.1f KB)\n",
              played.games, played.replay.size(), played.replay.size() / 1024.0);

  const std::filesystem::path file = std::filesystem::temp_directory_path() / "zerrit-bench.zrp";
  std::optional<long long> plain_allocations, recorded_allocations;
  const double plain = stepping(played, nullptr, plain_allocations);
  double recorded = 0;
  {
    zerrit::ReplayRecorder recorder(file.string().c_str(), 7);
    recorded = stepping(played, &recorder, recorded_allocations);
  }
  std::filesystem::remove(file);
  std::printf("replay: a frame's step %.1f ns, with the recorder %.1f ns", plain, recorded);
  if (recorded_allocations) {
    std::printf("; allocations while recording %lld in %zu frames", *recorded_allocations,
                played.frames.size());
  }
  std::printf("\n");

  const auto start = Clock::now();
  zerrit::MemorySource bytes(played.replay.data(), played.replay.size());
  zerrit::ReplayReader reader(bytes);
  const zerrit::ReplayCheck check = zerrit::check_replay(reader);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("replay: --verify's check %.0f frames a second (%lld frames in %.3f s)%s\n",
              static_cast<double>(check.frames) / seconds, check.frames, seconds,
              check.whole && !check.differs_by ? "" : " NOT AS RECORDED");
  return check.whole && !check.differs_by ? 0 : 1;
}
