// Prints what the play state costs to copy, to compare and to sum, and what a frame's play
// (the moves and the rules) costs, each in nanoseconds: what saving and loading a state for
// a rollback, or checking a replay, would pay.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame_step.h"
#include "game_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// A game in play at level 2, both paddles following the first ball.
zerrit::GameState game_in_play() {
  zerrit::GameState state{7};
  state.score = 10;
  state.ball1.set_position(1235, 220);
  state.ball1_speed = {3.125, 2.5};
  zerrit::apply_rules(state);  // the return to 11: level 2
  return state;
}

void follow(zerrit::GameState& state) {
  const int target = state.ball1.rect.y + zerrit::Ball::kSize / 2;
  for (auto [paddle, speed] : {std::pair{&state.bluepaddle, &state.bluepaddle_speed},
                               std::pair{&state.redpaddle, &state.redpaddle_speed}}) {
    const int middle = paddle->rect.y + zerrit::kPaddleHeight / 2;
    *speed = target < middle - 10 ? -zerrit::kPaddleStep : target > middle + 10 ? 2 : 0;
  }
}

template <typename Work>
double nanoseconds_each(long long times, Work&& work) {
  const auto start = Clock::now();
  for (long long i = 0; i < times; ++i) work(i);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
         static_cast<double>(times);
}

}  // namespace

int main(int argc, char** argv) {
  long long times = 2'000'000;
  if (argc == 3 && std::strcmp(argv[1], "--times") == 0) times = std::atoll(argv[2]);
  const zerrit::GameState start = game_in_play();
  zerrit::GameState copies[2] = {start, start};
  volatile unsigned long long sink = 0;

  const double copy = nanoseconds_each(times, [&](long long i) {
    copies[i & 1] = copies[(i + 1) & 1];
    sink = sink + static_cast<unsigned long long>(copies[i & 1].score);
  });
  const double compare = nanoseconds_each(times, [&](long long i) {
    copies[i & 1].score = static_cast<int>(i & 1);  // equal up to the last field compared
    sink = sink + (copies[0] == copies[1]);
  });
  const double sum =
      nanoseconds_each(times, [&](long long) { sink = sink + zerrit::checksum(copies[0]); });
  zerrit::GameState playing = start;
  const zerrit::FrameCommands no_inputs;
  const double frame = nanoseconds_each(times, [&](long long) {
    follow(playing);
    sink = sink + zerrit::step(playing, no_inputs).return_count;
    if (playing.lost) playing = start;
  });
  std::printf("play state: %zu bytes; copy %.1f ns, compare %.1f ns, checksum %.1f ns\n",
              sizeof(zerrit::GameState), copy, compare, sum);
  std::printf("play state: a frame's step (moves, rules, no inputs) %.1f ns\n", frame);
  return sink == 42 ? 1 : 0;
}
