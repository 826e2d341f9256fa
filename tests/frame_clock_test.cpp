#include "frame_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <vector>

namespace zerrit {
namespace {

using namespace std::chrono_literals;
using Clock = FrameClock::Clock;

constexpr auto kInterval = std::chrono::nanoseconds(1'000'000'000LL / 120);

// A frame loop on a clock of its own: each frame works a little, presents, then ticks; each
// sleep wakes late by what the timer gives (a little, as Linux's timers do, unless told
// otherwise), and one frame's wake-up may be much later. The finishing wait is exact.
class PacedLoop {
 public:
  using Lateness = std::function<Clock::duration()>;
  explicit PacedLoop(
      Lateness timer = [] { return kWakesLate; }, Clock::duration work = kWork)
      : timer_(std::move(timer)), work_(work) {}

  // Plays frames and returns when each was presented.
  std::vector<Clock::time_point> play(int frames, int late_frame = -1,
                                      Clock::duration lateness = {},
                                      std::function<Clock::duration(int)> lengthen = nullptr) {
    std::vector<Clock::time_point> presents;
    for (int frame = 0; frame < frames; ++frame) {
      extra_lateness_ = frame == late_frame ? lateness : Clock::duration{};
      if (lengthen) clock_.lengthen_next(lengthen(frame));
      now_ += work_;
      presents.push_back(now_);
      clock_.tick(now_);
      labels_.push_back(rounded_fps(clock_.fps()));
    }
    return presents;
  }

  // The time spent in finishing waits, which a real one spends on the processor.
  Clock::duration finishing() const { return finishing_; }
  const FrameClock& clock() const { return clock_; }
  // What the frame-rate label read after each frame played so far.
  const std::vector<int>& labels() const { return labels_; }

 private:
  static constexpr auto kWork = 50us;
  static constexpr auto kWakesLate = 50us;

  Lateness timer_;
  Clock::duration work_;
  Clock::time_point now_{1000s};
  Clock::duration extra_lateness_{};
  Clock::duration finishing_{};
  std::vector<int> labels_;
  FrameClock clock_{120, [this] { return now_; },
                    [this](Clock::time_point deadline) {
                      now_ = std::max(now_, deadline) + timer_() + extra_lateness_;
                    },
                    [this](Clock::time_point deadline) {
                      finishing_ += deadline - now_;
                      now_ = deadline;
                    }};
};

// Windows' sleep, which ends at the system's next tick of a millisecond: anything from 20 µs
// to 1.02 ms late, now and then 2 ms when another program has the processor; the same draws
// every run.
PacedLoop::Lateness windows_timer() {
  return [draws = std::minstd_rand(7)]() mutable {
    const auto draw = draws();
    return std::chrono::microseconds(draw % 100 == 0 ? 2000 : 20 + draw % 1000);
  };
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Frames a second over the intervals between the first present and the last.
double mean_fps(const std::vector<Clock::time_point>& presents) {
  const double seconds = std::chrono::duration<double>(presents.back() - presents.front()).count();
  return (presents.size() - 1) / seconds;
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
  EXPECT_NEAR(mean_fps(presents), 120.0, 0.05);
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

TEST(FramePacing, LengthenedFramesLastThatMuchLongerAndTheTimeIsNotMadeUp) {
  const auto presents = PacedLoop{}.play(
      361, -1, {}, [](int frame) { return frame > 100 && frame <= 220 ? 1000us : 0us; });
  for (std::size_t at = 2; at < presents.size(); ++at) {  // the first starts the count
    const double lengthened = at > 101 && at <= 221 ? 1.0 : 0.0;
    ASSERT_NEAR(ms(presents[at] - presents[at - 1]), ms(kInterval) + lengthened, 0.01) << at;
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

TEST(FramePacing, ATimerThatWakesLateIsWokenEarlyByItsLatenessAndTheMeanHolds) {
  PacedLoop loop(windows_timer());
  loop.play(120);  // a second to learn the timer
  const auto presents = loop.play(1201);
  EXPECT_NEAR(mean_fps(presents), 120.0, 0.3);
  std::vector<Clock::duration> intervals;
  for (std::size_t at = 1; at < presents.size(); ++at) {
    intervals.push_back(presents[at] - presents[at - 1]);
  }
  std::sort(intervals.begin(), intervals.end());
  EXPECT_LE(ms(intervals[intervals.size() * 99 / 100]), 9.0);
  // Woken early, a frame may still be half a millisecond late, and the next as much sooner.
  EXPECT_GE(ms(intervals.front()), 7.7);
  // Woken early by about what it is late beyond half a millisecond, the finishing wait takes
  // a small part of each interval.
  EXPECT_NEAR(ms(loop.clock().lateness()), 0.5, 0.15);
  EXPECT_LT(ms(loop.finishing()) / 1200, 0.2);
}

TEST(FramePacing, FramesPresentedLongAfterTheirWakeUpKeepTheMean) {
  // As under Wine, where a frame's events take a while: every frame is presented 0.4 ms after
  // its wake-up, so the intervals between presents are whole ones all the same. The clock
  // learns that delay within a few seconds.
  PacedLoop loop([] { return 90us; }, 400us);
  loop.play(600);
  const auto presents = loop.play(1201);
  EXPECT_NEAR(mean_fps(presents), 120.0, 0.05);
  EXPECT_GE(ms(shortest_interval(presents)), 8.2);
}

TEST(FramePacing, ATimerThatWakesOnTimeNeedsNoFinishingWait) {
  PacedLoop loop;
  loop.play(600, 300, 100ms);
  EXPECT_EQ(loop.finishing(), Clock::duration{});
  // The stall's 100 ms were the machine's, not the timer's.
  EXPECT_NEAR(ms(loop.clock().lateness()), 0.05, 0.01);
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

struct RoundingCase {
  double measured;
  int shown;
};

TEST(FrameRate, RoundsToNearestWithHalvesToEven) {
  const RoundingCase cases[] = {
      {119.5, 120},    {120.5, 120}, {121.5, 122}, {120.4999, 120},
      {120.5001, 121}, {0, 0},       {59.94, 60},
  };
  for (const RoundingCase& c : cases) EXPECT_EQ(rounded_fps(c.measured), c.shown) << c.measured;
}

TEST(FrameRate, IsTenIntervalsOverTheirSpan) {
  using std::chrono::microseconds;
  FrameRateMeter meter;
  FrameRateMeter::TimePoint now{};
  auto frame_after = [&](microseconds interval) {
    now += interval;
    meter.frame_ended(now);
  };
  meter.frame_ended(now);
  // 28 ms once, then 8 ms nine times: 100 ms for ten intervals.
  frame_after(microseconds(28'000));
  for (int interval = 2; interval <= 10; ++interval) {
    EXPECT_EQ(meter.fps(), 0.0) << "only " << interval - 1 << " intervals";
    frame_after(microseconds(8'000));
  }
  EXPECT_DOUBLE_EQ(meter.fps(), 100.0) << "their mean rate";
  frame_after(microseconds(8'000));
  EXPECT_DOUBLE_EQ(meter.fps(), 125.0) << "the 28 ms interval has dropped out";

  FrameRateMeter steady;
  FrameRateMeter::TimePoint tick{};
  for (int frame = 0; frame <= 10; ++frame) {
    steady.frame_ended(tick);
    tick += std::chrono::nanoseconds(1'000'000'000) / 120;
  }
  EXPECT_EQ(rounded_fps(steady.fps()), 120) << "a steady 120 fps";
}

TEST(FrameRate, NeverReadsAboveTheCapWhileLateFramesAreMadeUp) {
  for (const std::chrono::microseconds lateness : {300us, 1000us, 3800us}) {
    PacedLoop loop;
    loop.play(241, 20, lateness);
    EXPECT_EQ(*std::max_element(loop.labels().begin(), loop.labels().end()), 120)
        << "after a frame " << ms(lateness) << " ms late";
  }
  PacedLoop windows(windows_timer());
  const auto presents = windows.play(1321);
  EXPECT_EQ(*std::max_element(windows.labels().begin(), windows.labels().end()), 120)
      << "on a timer that wakes up to a millisecond late";
  EXPECT_NEAR(mean_fps(presents), 120.0, 0.3) << "and the mean holds";
}

TEST(FrameRate, AfterAStallReadsTheRateBeforeItUntilTenNewIntervals) {
  for (const std::chrono::milliseconds stall : {100ms, 2000ms}) {
    PacedLoop loop;
    loop.play(60, 30, stall);
    const std::vector<int> after_the_stall(loop.labels().begin() + 11, loop.labels().end());
    EXPECT_EQ(after_the_stall, std::vector<int>(after_the_stall.size(), 120))
        << "a frame " << ms(stall) << " ms late";
  }
}

TEST(FrameRate, ALateFrameOrSlowFramesAreARate) {
  PacedLoop hiccup;
  hiccup.play(60, 30, 5ms);
  for (std::size_t frame = 11; frame < 60; ++frame) {
    EXPECT_GE(hiccup.labels()[frame], frame >= 30 && frame < 41 ? 110 : 120) << "frame " << frame;
    EXPECT_LE(hiccup.labels()[frame], 120) << "frame " << frame;
  }
  // A machine whose frames take longer than the cap's interval: the label reads the rate it
  // reaches, never 0.
  for (const Clock::duration work : {9ms, 10ms}) {
    PacedLoop slow([] { return Clock::duration{50us}; }, work);
    const auto presents = slow.play(120);
    for (std::size_t frame = 11; frame < presents.size(); ++frame) {
      const std::vector<Clock::time_point> last_ten(presents.begin() + frame - 10,
                                                    presents.begin() + frame + 1);
      EXPECT_NEAR(slow.labels()[frame], mean_fps(last_ten), 1.0)
          << "frame " << frame << " of " << ms(work) << " ms";
    }
  }
}

TEST(FrameRate, IsMeasuredOverTheLastTenFrames) {
  // The test's own time: on a loaded machine a real millisecond's frame may wait long enough
  // to count as a stall.
  Clock::time_point now{1000s};
  const auto wait = [&now](Clock::time_point until) { now = std::max(now, until); };
  FrameClock clock(
      1000, [&now] { return now; }, wait, wait);
  for (int tick = 0; tick < 10; ++tick) {
    clock.tick();
    EXPECT_EQ(clock.fps(), 0.0) << "only " << tick << " intervals";
  }
  clock.tick();
  EXPECT_GT(clock.fps(), 0.0) << "ten intervals measured";
}

}  // namespace
}  // namespace zerrit
