// Prints what a rollback costs: the deepest one the window allows (the other's commands of 16
// frames arriving at once, each frame a press) played again with the new frame, against a
// frame stepped with nothing to correct, in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rollback.h"

namespace {

using Clock = std::chrono::steady_clock;

zerrit::FrameCommands press(zerrit::Side side, long long frame) {
  zerrit::FrameCommands commands;
  commands.add({.ask = zerrit::PlayInput::Ask::press,
                .side = side,
                .direction = frame % 2 ? zerrit::Direction::up : zerrit::Direction::down,
                .by = frame % 2 ? zerrit::kKeyUp : zerrit::kKeyDown});
  return commands;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20000;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::atoi(argv[2]);
  zerrit::Rollback rollback(zerrit::GameState(7), zerrit::Side::blue);
  std::vector<double> deepest, plain;
  deepest.reserve(rounds);
  plain.reserve(rounds);
  long long replayed = zerrit::kPredictionWindow;  // the fewest frames any round played again
  for (int round = 0; round < rounds; ++round) {
    // The window's frames stepped on a guess, the other silent.
    const long long known = rollback.frame();
    while (rollback.may_step()) {
      rollback.add_own({}, 2);
      const auto start = Clock::now();
      rollback.step_frame();
      plain.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // Then all their commands at once, every guess wrong.
    for (long long frame = known; frame < rollback.frame(); ++frame) {
      rollback.add_theirs(frame, press(zerrit::Side::red, frame));
    }
    rollback.add_own({}, 2);
    const auto start = Clock::now();
    rollback.step_frame();
    deepest.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    replayed = std::min(replayed, rollback.replayed());
    rollback.add_theirs(rollback.frame() - 1, {});
    rollback.set_own_heard_through(rollback.own_through());
    while (rollback.next_confirmed()) {
    }
  }
  auto median = [](std::vector<double>& values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  auto worst = [](const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() * 999 / 1000];
  };
  const double deepest_p999 = worst(deepest), plain_p999 = worst(plain);
  std::printf(
      "rollback: the deepest (%lld frames played again, then the new one) %.2f us median, "
      "%.2f us at the 99.9th percentile, in %d rounds\n",
      replayed, median(deepest), deepest_p999, rounds);
  std::printf(
      "rollback: a frame with nothing to correct %.3f us median, %.3f us at the 99.9th "
      "percentile\n",
      median(plain), plain_p999);
  return 0;
}
