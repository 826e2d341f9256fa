// One game on two machines: whatever the link between them delays or loses, both confirm the
// same frames with the same commands and states, each is the game a single machine plays with
// those commands, a guess is never more than the window old, and what a correction undoes or
// brings is heard once.
#include "rollback.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "frame_step.h"

namespace zerrit {
namespace {

PlayInput press_of(Side side, Direction direction) {
  return {.ask = PlayInput::Ask::press,
          .side = side,
          .direction = direction,
          .by = direction == Direction::up ? kKeyUp : kKeyDown};
}
PlayInput release_of(Side side, Direction direction) {
  return {.ask = PlayInput::Ask::release,
          .side = side,
          .by = direction == Direction::up ? kKeyUp : kKeyDown};
}
FrameCommands commands_of(std::initializer_list<PlayInput> inputs) {
  FrameCommands commands;
  for (const PlayInput& input : inputs) commands.add(input);
  return commands;
}

// A player who presses and lets go of their paddle's keys, now and then P or Space.
class Player {
 public:
  Player(Side side, unsigned seed) : side_(side), random_(seed) {}
  FrameCommands commands() {
    FrameCommands commands;
    const int roll = std::uniform_int_distribution<int>(0, 999)(random_);
    if (roll < 30) {
      const Direction direction = roll % 2 ? Direction::up : Direction::down;
      if (held_) commands.add(release_of(side_, *held_));
      commands.add(press_of(side_, direction));
      held_ = direction;
    } else if (roll < 50 && held_) {
      commands.add(release_of(side_, *held_));
      held_.reset();
    } else if (roll < 52) {
      commands.add({.ask = PlayInput::Ask::pause_key});
    } else if (roll < 60) {
      commands.add({.ask = PlayInput::Ask::new_game});
    }
    return commands;
  }

 private:
  Side side_;
  std::mt19937 random_;
  std::optional<Direction> held_;
};

// A packet of one side's unheard commands, as the other side will get it.
struct Packet {
  long long arrives;  // the tick it arrives at
  long long first;
  std::vector<FrameCommands> frames;
  long long heard_through;  // of the receiver's commands
};

struct Link {
  int latency;  // ticks one way
  int jitter;   // ticks added at most
  int loss;     // packets lost of 100
};

// Two machines ticking together, each stepping when its rollback lets it, each sending every
// tick what the other has not heard.
struct TwoMachines {
  TwoMachines(unsigned seed, Link link, int input_delay)
      : link(link),
        delay(input_delay),
        random(seed),
        players{Player(Side::blue, seed + 1), Player(Side::red, seed + 2)},
        sides{Rollback(GameState(seed), Side::blue), Rollback(GameState(seed), Side::red)} {}

  void tick(bool playing) {
    for (int side = 0; side < 2; ++side) {
      Rollback& own = sides[side];
      while (!in_flight[side].empty() && in_flight[side].front().arrives <= now) {
        const Packet& packet = in_flight[side].front();
        for (std::size_t i = 0; i < packet.frames.size(); ++i) {
          EXPECT_TRUE(own.add_theirs(packet.first + static_cast<long long>(i), packet.frames[i]));
        }
        own.set_own_heard_through(packet.heard_through);
        in_flight[side].pop_front();
      }
      if (own.may_step()) {
        pending[side].count = 0;
        if (playing) pending[side] = players[side].commands();
        own.add_own(pending[side], delay);
        own.step_frame();
        deepest = std::max(deepest, own.replayed());
        while (const auto confirmed = own.next_confirmed()) {
          EXPECT_EQ(confirmed->frame, static_cast<long long>(record[side].size()));
          record[side].push_back({confirmed->commands, checksum(confirmed->after)});
        }
      } else {
        ++held[side];
      }
      send(side);
    }
    ++now;
  }

  void send(int side) {
    const Rollback& own = sides[side];
    if (std::uniform_int_distribution<int>(0, 99)(random) < link.loss) return;
    Packet packet{now + link.latency + std::uniform_int_distribution<int>(0, link.jitter)(random),
                  own.own_heard_through() + 1,
                  {},
                  own.theirs_through()};
    for (long long frame = packet.first; frame <= own.own_through(); ++frame) {
      packet.frames.push_back(own.own_commands(frame));
    }
    // Sequenced: a packet overtaken by a later one is dropped where it arrives.
    std::deque<Packet>& to = in_flight[1 - side];
    while (!to.empty() && to.back().arrives >= packet.arrives) to.pop_back();
    to.push_back(std::move(packet));
  }

  struct Confirmed {
    FrameCommands commands;
    std::uint64_t checksum;
  };

  Link link;
  int delay;
  std::mt19937 random;
  Player players[2];
  Rollback sides[2];
  FrameCommands pending[2];
  std::deque<Packet> in_flight[2];  // to each side
  std::vector<Confirmed> record[2];
  long long held[2] = {0, 0};
  long long deepest = 0;
  long long now = 0;
};

struct LinkCase {
  const char* what;
  Link link;
  int input_delay;
};

TEST(Rollback, BothMachinesConfirmTheGameOneMachinePlaysWithTheSameCommands) {
  const LinkCase cases[] = {
      {"next door", {0, 0, 0}, 2},
      {"60 ms, jitter and 2 % loss", {4, 2, 2}, 2},
      {"a round trip of 200 ms", {12, 1, 0}, 3},
      {"a quarter of the packets lost", {3, 3, 25}, 2},
      {"further than the window", {20, 4, 5}, 2},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    TwoMachines machines(7, c.link, c.input_delay);
    for (int tick = 0; tick < 6000; ++tick) machines.tick(true);
    // Nobody asks anything more, and everything in flight arrives.
    for (int tick = 0; tick < 400; ++tick) machines.tick(false);

    const auto& blue = machines.record[0];
    const auto& red = machines.record[1];
    ASSERT_GT(blue.size(), 5000u);
    const std::size_t both = std::min(blue.size(), red.size());
    EXPECT_GE(both + 50, std::max(blue.size(), red.size()));
    for (std::size_t frame = 0; frame < both; ++frame) {
      ASSERT_TRUE(blue[frame].commands == red[frame].commands) << "frame " << frame;
      ASSERT_EQ(blue[frame].checksum, red[frame].checksum) << "frame " << frame;
    }
    // The same commands on one machine: the same game, frame for frame.
    GameState alone(7);
    for (std::size_t frame = 0; frame < both; ++frame) {
      step(alone, blue[frame].commands);
      ASSERT_EQ(checksum(alone), blue[frame].checksum) << "frame " << frame;
    }
    EXPECT_LE(machines.deepest, kPredictionWindow);
    EXPECT_EQ(machines.sides[0].state(), machines.sides[1].state());
    // The other's commands of a frame arrive that much after it is due here.
    if (c.link.latency + c.link.jitter - c.input_delay < kPredictionWindow) {
      EXPECT_EQ(machines.held[0] + machines.held[1], 0) << "within the window, nobody waits";
    } else {
      EXPECT_GT(machines.held[0] + machines.held[1], 0);
    }
  }
}

TEST(Rollback, TheOwnCommandsStepTheFrameTheInputDelaySays) {
  Rollback rollback(GameState(3), Side::blue);
  const FrameCommands down = commands_of({press_of(Side::blue, Direction::down)});
  EXPECT_EQ(rollback.add_own(down, 2), 2);
  const int start = rollback.state().bluepaddle.rect.y;
  for (int frame = 0; frame < 3; ++frame) {
    if (frame) rollback.add_own({}, 2);
    rollback.step_frame();
  }
  // Pressed for frame 2: it moves in frame 3's move, the frame after.
  EXPECT_EQ(rollback.state().bluepaddle.rect.y, start);
  rollback.add_own({}, 2);
  rollback.step_frame();
  EXPECT_EQ(rollback.state().bluepaddle.rect.y, start + kPaddleStep);

  // A shorter delay never reaches back before what was given: that may have been sent.
  EXPECT_EQ(rollback.add_own(down, 8), 12);
  EXPECT_EQ(rollback.add_own(down, 2), 13);
  EXPECT_EQ(rollback.add_own({}, 2), 13);
}

TEST(Rollback, ItGoesNoFurtherThanTheWindowPastTheOthersLastCommands) {
  Rollback rollback(GameState(3), Side::red);
  for (long long frame = 0; frame < kPredictionWindow; ++frame) {
    ASSERT_TRUE(rollback.may_step()) << frame;
    rollback.add_own({}, 2);
    rollback.step_frame();
  }
  EXPECT_FALSE(rollback.may_step());
  EXPECT_TRUE(rollback.add_theirs(0, {}));
  EXPECT_TRUE(rollback.may_step());
  EXPECT_FALSE(rollback.next_confirmed()->commands.count);
  EXPECT_FALSE(rollback.next_confirmed()) << "only frame 0 is known from both";
  EXPECT_FALSE(rollback.add_theirs(rollback.frame() + 100, {})) << "further than they can be";
  EXPECT_FALSE(rollback.add_theirs(-1, {}));
}

TEST(Rollback, PBothPressedInOneFramePausesOnce) {
  Rollback rollback(GameState(3), Side::blue);
  const FrameCommands p = commands_of({{.ask = PlayInput::Ask::pause_key}});
  rollback.add_own(p, 2);
  ASSERT_TRUE(rollback.add_theirs(2, p));
  for (long long frame = 0; frame < 3; ++frame) {
    if (frame) rollback.add_own({}, 2);
    rollback.add_theirs(frame == 2 ? 3 : frame, {});
    rollback.step_frame();
  }
  EXPECT_TRUE(rollback.state().paused);
}

// The first ball heads for the red paddle, which misses it unless pressed down at once; red is
// the other machine's, whose press comes late.
GameState ball_heading_for_red() {
  GameState state(5);
  state.ball1.set_position(kRedPaddleX - Ball::kSize - 12, 300);
  state.ball1_speed = {2, 0};
  state.redpaddle.rect.y = 300 - kPaddleHeight - 8;
  return state;
}

struct Heard {
  int red_returns = 0;
  int losses = 0;
  void add(const FrameEvents& events) {
    for (std::size_t i = 0; i < events.return_count; ++i) {
      red_returns += events.returns[i].side == Side::red;
    }
    losses += events.loss;
  }
};

// What a single machine hears in the first frames of this field, red playing these commands.
Heard heard_alone(std::initializer_list<FrameCommands> red, int frames) {
  GameState state = ball_heading_for_red();
  Heard heard;
  auto given = red.begin();
  for (int frame = 0; frame < frames; ++frame) {
    heard.add(step(state, given != red.end() ? *given++ : FrameCommands{}));
  }
  return heard;
}

TEST(Rollback, WhatACorrectionUndoesOrBringsIsHeardOnce) {
  const FrameCommands press_down = commands_of({press_of(Side::red, Direction::down)});
  const FrameCommands let_go = commands_of({release_of(Side::red, Direction::down)});
  constexpr int kGuessed = 15, kAfter = 30;
  const Heard unpressed = heard_alone({}, kGuessed);
  const Heard pressed = heard_alone({press_down}, kGuessed + kAfter);
  const Heard held = heard_alone({press_down}, kGuessed);
  ASSERT_EQ(unpressed.losses, 1) << "the test's field: unpressed, the paddle misses";
  ASSERT_EQ(unpressed.red_returns, 0);
  ASSERT_EQ(held.losses, 0) << "pressed at once, it returns the ball";
  ASSERT_EQ(held.red_returns, 1);
  ASSERT_EQ(pressed.red_returns, 1);
  ASSERT_EQ(heard_alone({press_down, let_go}, kGuessed + kAfter).losses, 1)
      << "let go at once, it misses";

  FrameCommands press_up = commands_of({press_of(Side::red, Direction::up)});
  FrameCommands also_down = press_down;
  also_down.inputs[0].by = kKeyS;  // a second key held the same way

  struct Case {
    const char* what;
    FrameCommands known;         // red's first frame, known before the guess starts
    FrameCommands late0, late1;  // red's first two frames, as they arrive late
    Heard guessed;               // heard before they arrive
    Heard corrected;             // and after
  };
  const Case cases[] = {
      {"a late press saves the ball the guess lost",
       {},
       press_down,
       {},
       unpressed,
       {pressed.red_returns, 0}},
      {"a late release loses the ball the guess saved", press_down, {}, let_go, held, {0, 1}},
      {"a late press loses the ball the guess lost too", {}, press_up, {}, unpressed, {0, 0}},
      {"a late press returns the ball the guess returned too",
       press_down,
       {},
       also_down,
       held,
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rollback rollback(ball_heading_for_red(), Side::blue);
    if (c.known.count) rollback.add_theirs(0, c.known);
    Heard heard;
    for (int frame = 0; frame < kGuessed; ++frame) {
      rollback.add_own({}, 2);
      heard.add(rollback.step_frame());
    }
    EXPECT_EQ(heard.red_returns, c.guessed.red_returns);
    EXPECT_EQ(heard.losses, c.guessed.losses);

    if (!c.known.count) rollback.add_theirs(0, c.late0);
    rollback.add_theirs(1, c.late1);
    for (long long frame = 2; frame < kGuessed; ++frame) rollback.add_theirs(frame, {});
    Heard after;
    for (int frame = 0; frame < kAfter; ++frame) {
      rollback.add_own({}, 2);
      rollback.add_theirs(rollback.frame(), {});
      after.add(rollback.step_frame());
    }
    EXPECT_EQ(after.red_returns, c.corrected.red_returns);
    EXPECT_EQ(after.losses, c.corrected.losses);
  }
}

}  // namespace
}  // namespace zerrit
