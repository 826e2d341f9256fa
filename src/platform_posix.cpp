#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include "platform.h"

namespace zerrit::platform {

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

}  // namespace zerrit::platform
