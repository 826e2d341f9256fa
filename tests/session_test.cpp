// Online play between two sessions over a link that delays, jitters and loses their packets:
// both confirm one game and compare it every second, a silent other is waited for and then
// left, a side that leaves ends the game together with the other at one frame, and a
// difference between the two games ends online play on both.
#include "session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "frame_step.h"

namespace zerrit {
namespace {

PlayInput key(PlayInput::Ask ask, Side side, Direction direction, InputSource by) {
  return {.ask = ask, .side = side, .direction = direction, .by = by};
}

// What the other side hears of one side: commands every frame, unreliable; checksums and
// the leaving, reliable.
struct Packet {
  double arrives = 0;
  std::vector<FrameCommands> frames;
  long long first = 0;
  std::optional<long long> heard_through;
  long long sender_frame = 0;
  std::optional<std::pair<long long, std::uint64_t>> checksum;
  std::optional<long long> leaving;
};

struct Wire {
  double one_way_ms;
  double jitter_ms;
  int loss;  // of 100, of the unreliable packets
  std::function<bool(double now)> cut = [](double) { return false; };
};

// Two players' machines, each running its frames by its own clock.
struct TwoSessions {
  TwoSessions(unsigned seed, Wire wire, double head_start_ms = 0)
      : wire(wire), random(seed), sessions{Session(seed, Side::blue), Session(seed, Side::red)} {
    next_ms[1] = head_start_ms;
  }

  // One frame of whichever side is due first.
  void run_one() {
    const int side = next_ms[0] <= next_ms[1] ? 0 : 1;
    now = next_ms[side];
    Session& s = sessions[side];
    for (auto at = arriving[side].begin(); at != arriving[side].end() && at->first <= now;) {
      const Packet& p = at->second;
      if (!p.frames.empty() || p.sender_frame) {
        EXPECT_TRUE(s.heard_commands(
            p.first, p.frames.size(), [&p](std::size_t i) { return p.frames[i]; }, p.heard_through,
            p.sender_frame, now));
      }
      if (p.checksum) s.heard_checksum(p.checksum->first, p.checksum->second);
      if (p.leaving) s.heard_leaving(*p.leaving);
      at = arriving[side].erase(at);
    }
    const FrameCommands heard = playing ? player(side) : FrameCommands{};
    const bool ended_before = s.ended().has_value();
    s.run_frame(heard, now, 2 * wire.one_way_ms);
    while (const auto confirmed = s.next_confirmed()) {
      EXPECT_EQ(confirmed->frame, static_cast<long long>(record[side].size()));
      record[side].push_back(checksum(confirmed->after));
    }
    if (!ended_before && s.ended() && s.ended()->why == Session::Ending::this_side_left) {
      Packet leaving;
      leaving.leaving = s.ended()->last_frame;
      send(side, std::move(leaving), true);
    }
    if (!s.ended()) {
      Packet p;
      p.first = s.first_unheard();
      p.heard_through = s.theirs_through();
      p.sender_frame = s.frame();
      p.checksum = s.take_checksum_to_send();
      for (long long frame = p.first; frame <= s.last_given(); ++frame) {
        p.frames.push_back(s.own_commands(frame));
      }
      send(side, std::move(p), false);
    }
    next_ms[side] += kFrameMs + s.lengthen_next_frame_ms();
  }

  void send(int side, Packet p, bool reliable) {
    if (wire.cut(now) && !reliable) return;
    if (!reliable && std::uniform_int_distribution<int>(0, 99)(random) < wire.loss) return;
    double at =
        now + wire.one_way_ms + std::uniform_real_distribution<double>(0, wire.jitter_ms)(random);
    // A cut link holds what must arrive until it is mended.
    while (reliable && wire.cut(at)) at += 10;
    p.arrives = at;
    arriving[1 - side].emplace(at, std::move(p));
  }

  FrameCommands player(int side) {
    FrameCommands commands;
    const int roll = std::uniform_int_distribution<int>(0, 199)(random);
    // Either machine's keys are W / S or the arrows: each steers that machine's paddle.
    const InputSource by = side ? kKeyUp : kKeyW;
    if (roll < 6) commands.add(key(PlayInput::Ask::press, Side::blue, Direction(roll % 2), by));
    if (roll >= 6 && roll < 10) commands.add(key(PlayInput::Ask::release, Side::red, {}, by));
    if (roll == 10) commands.add({.ask = PlayInput::Ask::new_game});
    if (roll == 11) commands.add({.ask = PlayInput::Ask::keyboard_lost});  // stays here
    return commands;
  }

  void run_for(double ms) {
    const double until = now + ms;
    while (now < until) run_one();
  }

  Wire wire;
  std::mt19937 random;
  Session sessions[2];
  double next_ms[2] = {0, 0};
  std::multimap<double, Packet> arriving[2];
  std::vector<std::uint64_t> record[2];
  bool playing = true;
  double now = 0;
};

void expect_one_game(const TwoSessions& two) {
  const std::size_t both = std::min(two.record[0].size(), two.record[1].size());
  ASSERT_GT(both, 0u);
  for (std::size_t frame = 0; frame < both; ++frame) {
    ASSERT_EQ(two.record[0][frame], two.record[1][frame]) << "frame " << frame;
  }
}

TEST(Session, BothSidesPlayOneGameOverAJitteryLossyLink) {
  const Wire wires[] = {{0, 0, 0}, {30, 10, 2}, {100, 10, 2}, {125, 5, 5}};
  for (const Wire& wire : wires) {
    SCOPED_TRACE(wire.one_way_ms);
    TwoSessions two(11, wire, 20);
    two.run_for(20'000);
    expect_one_game(two);
    for (const Session& s : two.sessions) {
      EXPECT_FALSE(s.ended());
      EXPECT_FALSE(s.differs_from());
      EXPECT_GT(s.frame(), 2350) << "about 120 frames a second";
    }
    EXPECT_LE(std::abs(two.sessions[0].frame() - two.sessions[1].frame()), 2);
    EXPECT_GT(two.record[0].size(), 2000u);
  }
}

TEST(Session, EitherPairOfKeysSteersThisMachinesPaddleAndTheWindowsOwnEventsStayHere) {
  Session session(3, Side::red);
  FrameCommands heard;
  heard.add(key(PlayInput::Ask::press, Side::blue, Direction::down, kKeyS));
  heard.add({.ask = PlayInput::Ask::out_of_sight});
  heard.add({.ask = PlayInput::Ask::keyboard_lost});
  session.run_frame(heard, 0, 0);
  const FrameCommands& given = session.own_commands(session.input_delay());
  ASSERT_EQ(given.count, 1u);
  EXPECT_EQ(given.inputs[0].side, Side::red);
  EXPECT_EQ(given.inputs[0].by, kKeyS);
  for (int frame = 0; frame < 10; ++frame) session.run_frame({}, 0, 0);
  EXPECT_FALSE(session.state().paused) << "online, a hidden window does not pause the game";
}

TEST(Session, ASilentOtherIsWaitedForThenLeft) {
  struct Case {
    double cut_ms;
    bool left;
  };
  for (const Case c : {Case{3000, false}, Case{15000, true}}) {
    SCOPED_TRACE(c.cut_ms);
    Wire wire{30, 5, 2};
    wire.cut = [&c](double now) { return now >= 2000 && now < 2000 + c.cut_ms; };
    TwoSessions two(5, wire);
    two.run_for(2000);
    const long long frame_at_cut = two.sessions[0].frame();
    two.run_for(900);
    EXPECT_FALSE(two.sessions[0].waiting_shown(two.now));
    two.run_for(300);
    EXPECT_TRUE(two.sessions[0].waiting_shown(two.now));
    EXPECT_LE(two.sessions[0].frame(), frame_at_cut + 20) << "the game holds";
    two.run_for(c.cut_ms + 2000);
    for (const Session& s : two.sessions) {
      EXPECT_EQ(s.ended().has_value(), c.left);
      if (c.left) {
        EXPECT_EQ(s.ended()->why, Session::Ending::other_silent);
      }
      EXPECT_FALSE(s.waiting_shown(two.now));
    }
    if (!c.left) {
      EXPECT_GT(two.sessions[0].frame(), frame_at_cut + 200) << "play went on";
      EXPECT_LE(std::abs(two.sessions[0].frame() - two.sessions[1].frame()), 20);
    }
    expect_one_game(two);
  }
}

TEST(Session, ASideThatLeavesEndsTheGameTogetherAtOneFrame) {
  TwoSessions two(9, {40, 10, 2});
  two.run_for(3000);
  two.sessions[0].leave(two.now);
  two.run_for(1000);
  ASSERT_TRUE(two.sessions[0].ended());
  ASSERT_TRUE(two.sessions[1].ended());
  EXPECT_EQ(two.sessions[0].ended()->why, Session::Ending::this_side_left);
  EXPECT_EQ(two.sessions[1].ended()->why, Session::Ending::other_left);
  const long long last = two.sessions[0].ended()->last_frame;
  EXPECT_EQ(two.sessions[1].ended()->last_frame, last);
  EXPECT_EQ(two.record[0].size(), static_cast<std::size_t>(last + 1));
  EXPECT_EQ(two.record[1].size(), static_cast<std::size_t>(last + 1));
  expect_one_game(two);
}

TEST(Session, BothSidesLeavingAtOnceEndTheGameTogetherAtOneFrame) {
  // Each at its own frame when it leaves: the one ahead has given commands the other never
  // steps to. Over a quiet link and a lossy one, each side ahead in turn.
  for (const Wire& wire : {Wire{1, 0, 0}, Wire{40, 10, 2}}) {
    for (const double head_start_ms : {0.0, 30.0}) {
      TwoSessions two(11, wire, head_start_ms);
      two.run_for(2000);
      two.sessions[0].leave(two.now);
      two.sessions[1].leave(two.now);
      two.run_for(1000);
      ASSERT_TRUE(two.sessions[0].ended());
      ASSERT_TRUE(two.sessions[1].ended());
      const long long last = two.sessions[0].ended()->last_frame;
      EXPECT_EQ(two.sessions[1].ended()->last_frame, last) << wire.one_way_ms << head_start_ms;
      EXPECT_EQ(two.record[0].size(), static_cast<std::size_t>(last + 1));
      EXPECT_EQ(two.record[1].size(), static_cast<std::size_t>(last + 1));
      expect_one_game(two);
    }
  }
}

TEST(Session, AnOtherWhoseMachineLetsGoHasLeftAtOnce) {
  TwoSessions two(9, {40, 10, 2});
  two.run_for(2000);
  two.sessions[1].heard_leaving(std::nullopt);
  two.run_for(10);
  ASSERT_TRUE(two.sessions[1].ended());
  EXPECT_EQ(two.sessions[1].ended()->why, Session::Ending::other_unreachable);
}

TEST(Session, ALeavingThatClaimsFramesNeverGivenEndsAtTheLastOneHeld) {
  TwoSessions two(9, {40, 10, 2});
  two.run_for(2000);
  const long long held = two.sessions[1].rollback().theirs_through();
  two.sessions[1].heard_leaving(1'000'000'000);
  two.run_for(200);
  ASSERT_TRUE(two.sessions[1].ended());
  EXPECT_EQ(two.sessions[1].ended()->why, Session::Ending::other_left);
  EXPECT_EQ(two.sessions[1].ended()->last_frame, held);
}

FrameCommands nothing_at(std::size_t) {
  return {};
}

TEST(Session, AChecksumThatDiffersEndsOnlinePlayAtItsFrame) {
  Session session(3, Side::blue);
  for (int frame = 0; frame < 300; ++frame) {
    session.heard_commands(frame, 1, nothing_at, frame - 1, frame, frame * 8);
    session.run_frame({}, frame * 8, 0);
    while (session.next_confirmed()) {
    }
    if (const auto own = session.take_checksum_to_send()) {
      session.heard_checksum(own->first, own->first == 240 ? own->second ^ 1 : own->second);
    }
  }
  ASSERT_TRUE(session.differs_from());
  EXPECT_EQ(*session.differs_from(), 240);
  ASSERT_TRUE(session.ended());
  EXPECT_EQ(session.ended()->why, Session::Ending::games_differ);
}

TEST(Session, PacketsNoGameOfTwoCouldSendAreRefused) {
  Session session(3, Side::blue);
  EXPECT_FALSE(session.heard_commands(-1, 1, nothing_at, std::nullopt, 0, 0));
  EXPECT_FALSE(session.heard_commands(1000, 1, nothing_at, std::nullopt, 0, 0));
  EXPECT_FALSE(session.heard_commands(0, 1, nothing_at, 500, 0, 0)) << "heard what was never given";
  EXPECT_FALSE(session.heard_commands(0, 1, nothing_at, std::nullopt, -5, 0));
  EXPECT_FALSE(session.heard_commands(0, 1, nothing_at, std::nullopt, 100000, 0))
      << "a sender far ahead of any frame this side allows";
  const auto pressing = [](Side side) {
    return [side](std::size_t) {
      FrameCommands commands;
      commands.add(key(PlayInput::Ask::press, side, Direction::up, 7));
      return commands;
    };
  };
  EXPECT_FALSE(session.heard_commands(0, 1, pressing(Side::blue), std::nullopt, 0, 0))
      << "the other steering this side's paddle";
  EXPECT_TRUE(session.heard_commands(0, 1, nothing_at, std::nullopt, 0, 0));
  // Nothing of what was refused was taken: the other asked nothing in frame 0.
  session.run_frame({}, 0, 0);
  const std::optional<Rollback::Confirmed> first = session.next_confirmed();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame, 0);
  EXPECT_EQ(first->commands.count, 0U);
}

}  // namespace
}  // namespace zerrit
