// Where the program runs its own loop (Linux, Windows): it calls the frames itself, sleeps to
// the cap between them, and counts time by the steady clock.
#include "platform.h"

namespace zerrit::platform {

void run_frames(int, const std::function<bool()>& frame) {
  while (frame()) {
  }
}

int clock_cap(int asked) {
  return asked;
}

std::chrono::steady_clock::time_point clock_now() {
  return std::chrono::steady_clock::now();
}

// The desktop's window takes no replay while it plays: one is given on the command line.
std::optional<HandedReplay> take_handed_replay() {
  return std::nullopt;
}

}  // namespace zerrit::platform
