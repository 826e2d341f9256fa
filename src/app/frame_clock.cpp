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
    if (started_ && presented_at >= *started_) {
      const auto delay = presented_at - *started_;
      // Up by three steps for a frame that took longer, down by one for one that did not: it
      // settles where three frames in four take no longer.
      usual_present_ += delay > usual_present_ ? 3 * kStep : -kStep;
    }
    // Most wake-ups come within the lateness and twice its spread: early by what that exceeds
    // the lateness allowed. Woken so, a frame may still come that late, and the frames after
    // it make the time up only if they may come as much sooner.
    const auto early = std::max<Clock::duration>(lateness_ + 2 * spread_ - kLateAllowed, {});
    const auto margin = kMostEarly + (early > Clock::duration{} ? kLateAllowed : Clock::duration{});
    // Presents that come later after the frame's start than that margin would otherwise hold
    // most frames back, and the time would never be made up: that part of the usual delay is
    // allowed for.
    const auto allowed = std::max<Clock::duration>(usual_present_ - margin, {});
    const auto shortest = std::chrono::nanoseconds(1'000'000'000LL / cap_) - margin;
    const auto wake = std::max(due, presented_at + shortest - allowed);
    started_ = std::max(frame_end, wake);
    if (frame_end < wake) frame_end = wait_until(wake, early);
    // A late wake-up or a slow frame is made up over the next frames, none of them shorter
    // than the shortest interval, so the mean rate stays; a stall starts a new count instead
    // of rushing through many short frames.
    if (frame_end - due > kStall) {
      anchor_ = frame_end;
      frames_since_anchor_ = 0;
    }
    // A wait longer than all ten intervals the label measures take at the cap (a process
    // stopped and continued, a machine that stood still) is not a rate: the label keeps the
    // one before it. Slow frames are a rate, however late each comes.
    const auto stall =
        std::chrono::nanoseconds(FrameRateMeter::kAveragedIntervals * 1'000'000'000LL / cap_);
    if (meter_.since_last_frame(frame_end) > stall) meter_.restart();
  }
  meter_.frame_ended(frame_end);
}

FrameClock::Clock::time_point FrameClock::wait_until(Clock::time_point wake,
                                                     Clock::duration early) {
  const auto aim = wake - early;
  auto now = now_();
  if (now < aim) {
    sleep_until_(aim);
    now = now_();
    // A wake-up later than a stall is the machine's, not the timer's: it teaches nothing; one
    // far out of the usual teaches little, so that a single late wake-up changes no habit.
    const auto late = std::max<Clock::duration>(now - aim, {});
    if (late <= kStall) {
      const auto usual = std::max<Clock::duration>(4 * spread_, kLateAllowed / 2);
      const auto off = std::clamp<Clock::duration>(late - lateness_, -usual, usual);
      lateness_ += off / 8;
      spread_ += (std::chrono::abs(off) - spread_) / 4;
    }
  }
  if (now < wake && finish_until_) {
    finish_until_(wake);
    now = now_();
  }
  while (now < wake) {
    std::this_thread::yield();
    now = now_();
  }
  return now;
}

void FrameClock::restart() {
  anchor_ = now_();
  started_.reset();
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
