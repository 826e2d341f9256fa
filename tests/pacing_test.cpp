// Two machines' clocks: the one started ahead slows a little until the other has caught up,
// never beyond the longest frame, and the input delay grows only where the round trip needs it.
#include "pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <utility>

namespace zerrit {
namespace {

TEST(Pacing, TheInputDelayGrowsOnlyWhereTheRoundTripNeedsIt) {
  const std::pair<double, int> cases[] = {
      {0, 2}, {60, 2}, {120, 2}, {200, 2}, {250, 5}, {300, 8}, {2000, 8},
  };
  for (const auto& [round_trip, delay] : cases) {
    EXPECT_EQ(input_delay_for(round_trip), delay) << round_trip << " ms";
  }
}

TEST(Pacing, TheSideAheadSlowsUntilTheOtherHasCaughtUp) {
  struct Case {
    double round_trip_ms;
    double head_start_ms;  // how much sooner the first side started
  };
  for (const Case c : {Case{0, 30}, Case{100, 60}, Case{200, 120}, Case{60, 0}}) {
    SCOPED_TRACE(c.round_trip_ms);
    struct Side {
      FrameSync sync;
      long long frame = 0;
      double next_ms = 0;
      double longest_ms = 0;
    };
    Side sides[2];
    sides[1].next_ms = c.head_start_ms;
    // Words in flight: when each arrives, to which side, and the frame it tells.
    std::deque<std::pair<double, long long>> to[2];
    double now = 0;
    while (now < 10'000) {
      const int side = sides[0].next_ms <= sides[1].next_ms ? 0 : 1;
      Side& s = sides[side];
      now = s.next_ms;
      while (!to[side].empty() && to[side].front().first <= now) {
        s.sync.heard(to[side].front().second, c.round_trip_ms);
        to[side].pop_front();
      }
      ++s.frame;
      to[1 - side].emplace_back(now + c.round_trip_ms / 2, s.frame);
      const double interval = kFrameMs + s.sync.lengthen_by(s.frame);
      s.longest_ms = std::max(s.longest_ms, interval);
      s.next_ms += interval;
    }
    EXPECT_LE(std::abs(sides[0].frame - sides[1].frame), 2)
        << sides[0].frame << " and " << sides[1].frame << " frames after 10 s";
    for (const Side& s : sides) EXPECT_LE(s.longest_ms, kLongestFrameMs);
    EXPECT_NEAR(sides[1].longest_ms, kFrameMs, 0.05) << "the side behind never slows";
  }
}

}  // namespace
}  // namespace zerrit
