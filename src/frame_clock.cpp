#include "frame_clock.h"

#include <algorithm>
#include <cmath>

#include "platform.h"

namespace zerrit {

FrameClock::FrameClock(int frames_per_second_cap, Now now, SleepUntil sleep)
    : cap_(frames_per_second_cap),
      now_(std::move(now)),
      sleep_until_(sleep ? std::move(sleep) : SleepUntil(platform::sleep_until)) {
  platform::use_precise_timers();
  anchor_ = now_();
}

void FrameClock::tick(Clock::time_point presented_at) {
  auto frame_end = now_();
  if (cap_ > 0) {
    ++frames_since_anchor_;
    const auto due =
        anchor_ + std::chrono::nanoseconds(frames_since_anchor_ * 1'000'000'000LL / cap_);
    const auto shortest = std::chrono::nanoseconds(1'000'000'000LL / cap_) - kMostEarly;
    const auto wake = std::max(due, presented_at + shortest);
    if (frame_end < wake) {
      sleep_until_(wake);
      frame_end = now_();
    }
    // A late wake-up or a slow frame is made up over the next frames, none of them shorter
    // than the shortest interval, so the mean rate stays; a stall starts a new count instead
    // of rushing through many short frames.
    if (frame_end - due > kStall) {
      anchor_ = frame_end;
      frames_since_anchor_ = 0;
    }
  }
  meter_.frame_ended(frame_end);
}

void FrameClock::restart() {
  anchor_ = now_();
  frames_since_anchor_ = 0;
  meter_.restart();
}

double FrameRateMeter::fps() const {
  if (ends_ <= kAveragedIntervals) return held_;
  const auto newest = frame_ends_[(ends_ - 1) % frame_ends_.size()];
  const auto oldest = frame_ends_[ends_ % frame_ends_.size()];
  const std::chrono::duration<double> span = newest - oldest;
  return span.count() > 0 ? kAveragedIntervals / span.count() : 0.0;
}

int rounded_fps(double fps) {
  return static_cast<int>(std::nearbyint(fps));
}

}  // namespace zerrit
