#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>

namespace zerrit {

// The frame rate over the last ten intervals between frame ends.
class FrameRateMeter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::size_t kAveragedIntervals = 10;

  void frame_ended(TimePoint when) {
    frame_ends_[ends_ % frame_ends_.size()] = when;
    ++ends_;
  }

  // Ten intervals over their total span; 0 until ten intervals have been measured, or after
  // a restart the rate measured before it.
  double fps() const;
  // Measures afresh from the next frame, as after the game has slept.
  void restart() {
    held_ = fps();
    ends_ = 0;
  }

 private:
  std::array<TimePoint, kAveragedIntervals + 1> frame_ends_{};
  std::size_t ends_ = 0;
  double held_ = 0.0;
};

// Caps the loop at a number of frames per second and measures the rate it reaches.
// Deadlines are absolute (start + n periods), so sleeping late never adds up to drift.
class FrameClock {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  using SleepUntil = std::function<void(Clock::time_point)>;

  // A cap of 0 never waits: tests and benchmarks run as fast as the machine goes. Tests that
  // need a known frame rate give their own time source, and their own sleep and finishing
  // wait with it. The finishing wait is short and exact: without one, the clock yields the
  // processor until the deadline.
  explicit FrameClock(int frames_per_second_cap, Now now = Clock::now, SleepUntil sleep = nullptr,
                      SleepUntil finish = nullptr);

  // Waits until the next frame is due, then notes when the frame ended. The wait also lasts
  // until at least the shortest interval has passed since the frame was presented, so that a
  // frame presented late is not followed by one presented early.
  void tick(Clock::time_point presented_at);
  void tick() { tick(Clock::time_point{}); }

  // Frames per second averaged over the last ten frame intervals; 0 until there are ten.
  double fps() const { return meter_.fps(); }
  bool capped() const { return cap_ > 0; }
  // After a time without frames: a new count from now, and the rate measured afresh.
  void restart();
  // No frame is presented sooner than this after the one before: at 120 fps, 8.2 ms.
  static constexpr std::chrono::microseconds kMostEarly{130};
  // Later than this past its deadline, a frame is a stall, and the count starts anew: the
  // frames after it keep their full interval. A frame less late is made up on the way.
  static constexpr std::chrono::milliseconds kStall{4};
  // Timers that wake later than this (Windows') are woken early by what they were late, and
  // the rest of the wait is the finishing wait's. Timers that wake sooner (Linux's) are left
  // to wake on time by themselves: finishing would cost more than it mends.
  static constexpr std::chrono::microseconds kLateTimer{250};
  // How late the sleep wakes, as measured so far.
  Clock::duration lateness() const { return lateness_; }

 private:
  // Sleeps until wake, early by the timer's lateness where it wakes late, then finishes.
  Clock::time_point wait_until(Clock::time_point wake);

  int cap_;
  Now now_;
  SleepUntil sleep_until_;
  SleepUntil finish_until_;
  Clock::duration lateness_{};
  Clock::time_point anchor_;
  long long frames_since_anchor_ = 0;
  FrameRateMeter meter_;
};

// The frame-rate label's number: nearest whole, an exact half to the even neighbour.
int rounded_fps(double fps);

}  // namespace zerrit
