#include "frame_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zerrit {
namespace {

using namespace std::chrono_literals;
using Clock = FrameClock::Clock;

constexpr auto kInterval = std::chrono::nanoseconds(1'000'000'000LL / 120);

// A frame loop on a clock of its own: each frame works a little, presents, then ticks; each
// sleep wakes a little late, as real timers do, and one frame's wake-up may be much later.
class PacedLoop {
 public:
  // Plays frames and returns when each was presented.
  std::vector<Clock::time_point> play(int frames, int late_frame = -1,
                                      Clock::duration lateness = {}) {
    std::vector<Clock::time_point> presents;
    for (int frame = 0; frame < frames; ++frame) {
      extra_lateness_ = frame == late_frame ? lateness : Clock::duration{};
      now_ += kWork;
      presents.push_back(now_);
      clock_.tick(now_);
    }
    return presents;
  }

 private:
  static constexpr auto kWork = 50us;
  static constexpr auto kWakesLate = 50us;

  Clock::time_point now_{1000s};
  Clock::duration extra_lateness_{};
  FrameClock clock_{120, [this] { return now_; },
                    [this](Clock::time_point deadline) {
                      now_ = std::max(now_, deadline) + kWakesLate + extra_lateness_;
                    }};
};

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

Clock::duration shortest_interval(const std::vector<Clock::time_point>& presents,
                                  std::size_t from = 1) {
  Clock::duration shortest = Clock::duration::max();
  for (std::size_t at = from; at < presents.size(); ++at) {
    shortest = std::min(shortest, presents[at] - presents[at - 1]);
  }
  return shortest;
}

TEST(FramePacing, ASteadyRunKeepsAMeanOf120FramesASecond) {
  const auto presents = PacedLoop{}.play(1201);
  const double seconds = std::chrono::duration<double>(presents.back() - presents.front()).count();
  EXPECT_NEAR(1200 / seconds, 120.0, 0.05);
  EXPECT_GE(ms(shortest_interval(presents)), 8.2);
}

TEST(FramePacing, AfterALateFrameNoPresentComesSoonerThanTheShortestInterval) {
  for (const std::chrono::microseconds lateness :
       {1000us, 3000us, 3800us, 4200us, 10000us, 100000us}) {
    const auto presents = PacedLoop{}.play(300, 20, lateness);
    EXPECT_GE(ms(shortest_interval(presents)), 8.2)
        << "after a frame " << ms(lateness) << " ms late";
  }
}

TEST(FramePacing, LatenessUnderFourMillisecondsIsMadeUpOverTheNextFrames) {
  for (const std::chrono::microseconds lateness : {500us, 2000us, 3800us}) {
    const auto presents = PacedLoop{}.play(241, 20, lateness);
    // 240 intervals are two seconds on the count that began with the first frame.
    EXPECT_NEAR(ms(presents[240] - presents[0]), ms(240 * kInterval), 0.1)
        << "after a frame " << ms(lateness) << " ms late the count goes on";
  }
}

TEST(FramePacing, LatenessOfFourMillisecondsOrMoreStartsANewCount) {
  for (const std::chrono::microseconds lateness : {4200us, 20000us, 500000us}) {
    const auto presents = PacedLoop{}.play(241, 20, lateness);
    // From the late frame on, full intervals: no rush of short frames to catch up.
    EXPECT_GE(ms(shortest_interval(presents, 22)), ms(kInterval) - 0.001)
        << "after a frame " << ms(lateness) << " ms late";
    EXPECT_NEAR(ms(presents[240] - presents[21]), ms(219 * kInterval), 0.1);
  }
}

TEST(FramePacing, OnTheRealClockASecondHoldsAbout120Frames) {
  FrameClock clock(120);
  const auto start = Clock::now();
  for (int frame = 0; frame < 120; ++frame) clock.tick(Clock::now());
  // Generous bounds: a loaded machine may wake late, but never early.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GT(seconds, 0.95);
  EXPECT_LT(seconds, 3.0);
}

}  // namespace
}  // namespace zerrit
