#include "frame_clock.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform.h"

namespace zerrit {

FrameClock::FrameClock(int frames_per_second_cap, Now now, SleepUntil sleep, SleepUntil finish)
    : cap_(frames_per_second_cap),
      now_(std::move(now)),
      sleep_until_(sleep ? std::move(sleep) : SleepUntil(platform::sleep_until)),
      finish_until_(std::move(finish)) {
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
    if (frame_end < wake) frame_end = wait_until(wake);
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

FrameClock::Clock::time_point FrameClock::wait_until(Clock::time_point wake) {
  const Clock::duration early = lateness_ > kLateTimer ? lateness_ : Clock::duration{};
  const auto aim = wake - early;
  if (now_() < aim) {
    sleep_until_(aim);
    // A wake-up later than a stall is the machine's, not the timer's: it teaches nothing.
    const auto late = std::max<Clock::duration>(now_() - aim, {});
    if (late <= kStall) lateness_ += (late - lateness_) / 8;
  }
  if (finish_until_) {
    if (now_() < wake) finish_until_(wake);
  } else {
    while (now_() < wake) std::this_thread::yield();
  }
  return now_();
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
