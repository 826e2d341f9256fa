#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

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
  // How long it has been since the last frame ended; zero before the first.
  std::chrono::steady_clock::duration since_last_frame(TimePoint now) const {
    return ends_ == 0 ? std::chrono::steady_clock::duration{}
                      : now - frame_ends_[(ends_ - 1) % frame_ends_.size()];
  }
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
  // frame presented late is not followed by one presented early; where every frame reaches its
  // present later after its wake-up than that interval's margin, by that much less.
  void tick(Clock::time_point presented_at);
  void tick() { tick(Clock::time_point{}); }

  // Frames per second averaged over the last ten frame intervals; 0 until there are ten.
  // Frames that make up for a late one come sooner than the cap's interval, and ten of them
  // may measure above the cap; they make up the rate the cap allows, which is what they show.
  double fps() const { return cap_ > 0 ? std::min(meter_.fps(), double(cap_)) : meter_.fps(); }
  bool capped() const { return cap_ > 0; }
  // After a time without frames: a new count from now, and the rate measured afresh.
  void restart();
  // The next frame lasts this much longer, and every frame after it keeps its interval: the
  // time is not made up. Online, the machine that has run ahead so waits for the other.
  void lengthen_next(Clock::duration extra) { anchor_ += extra; }
  // No frame is presented sooner than this after the one before: at 120 fps, 8.2 ms (7.7 ms
  // where the sleep is woken early, see kLateAllowed).
  static constexpr std::chrono::microseconds kMostEarly{130};
  // Later than this past its deadline, a frame is a stall, and the count starts anew: the
  // frames after it keep their full interval. A frame less late is made up on the way, never
  // so fast that ten intervals read above the cap.
  static constexpr std::chrono::milliseconds kStall{4};
  // A frame may wake this late, and the frames after it make the time up. A timer that wakes
  // later (one that waits for the system's next tick of a millisecond, as Windows' sleep does)
  // is asked to wake early by what it would be late beyond this, and the finishing wait waits
  // out the rest; a timer that wakes sooner (Linux's) is left to wake when it does.
  static constexpr std::chrono::microseconds kLateAllowed{500};
  // How late the sleep wakes, on average as measured so far.
  Clock::duration lateness() const { return lateness_; }

 private:
  // Sleeps until wake less early, learning how late the sleep wakes, then finishes.
  Clock::time_point wait_until(Clock::time_point wake, Clock::duration early);

  int cap_;
  Now now_;
  SleepUntil sleep_until_;
  SleepUntil finish_until_;
  Clock::duration lateness_{};
  Clock::duration spread_{};  // how far from the lateness a wake-up strays, on average
  // When the clock let the last frame start (its deadline, or when it ended if it was due by
  // then), and how long after their start three frames in four are presented.
  std::optional<Clock::time_point> started_;
  Clock::duration usual_present_{};
  static constexpr std::chrono::microseconds kStep{2};
  Clock::time_point anchor_;
  long long frames_since_anchor_ = 0;
  FrameRateMeter meter_;
};

// The frame-rate label's number: nearest whole, an exact half to the even neighbour.
int rounded_fps(double fps);

}  // namespace zerrit
