#include "rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input.h"
#include "play.h"

namespace zerrit {
namespace {

using testing::FollowingPlayers;
using testing::play_frame;

class BallRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // Paddles out of the way unless a case puts them in play.
    state.bluepaddle.position(0, 200);
    state.redpaddle.position(1270, 200);
  }

  // Puts the first ball's corner at (x, y) with the given velocity.
  void place_ball1(int x, int y, Velocity speed) {
    state.ball1.set_position(x, y);
    state.ball1_speed = speed;
  }

  GameState state{1};
  std::ostringstream out;
};

struct EdgeCase {
  const char* what;
  int x, y;
  int score_after;
  double vx_after, vy_after;
  bool lost_after;
  int blue_top = 200, red_top = 200;  // where each paddle rests
};

TEST_F(BallRules, HitsLossesAndBouncesAtTheEdges) {
  // The paddles cover rows 200 to 299; every ball starts moving right and down at (2, 2).
  const EdgeCase cases[] = {
      {"left 0 inside the blue paddle: no return, no loss", 0, 220, 0, 2, -2, false},
      {"left 1 inside the blue paddle: a return", 1, 220, 1, -2, -2, false},
      {"left 10 touching the blue paddle's face", 10, 220, 0, 2, 2, false},
      {"right 1280 inside the red paddle: no return", 1240, 220, 0, 2, -2, false},
      {"right 1279 inside the red paddle: a return", 1239, 220, 1, -2, -2, false},
      {"right 1270 touching the red paddle's face", 1230, 220, 0, 2, 2, false},
      {"top at 100 bounces", 600, 100, 0, 2, -2, false},
      {"top at 101 does not", 600, 101, 0, 2, 2, false},
      {"top above 100 bounces again", 600, 98, 0, 2, -2, false},
      {"bottom at 720 bounces", 600, 680, 0, 2, -2, false},
      {"bottom at 719 does not", 600, 679, 0, 2, 2, false},
      {"left -1 is past the blue paddle", -1, 500, 0, 0, 0, true},
      {"right 1281 is past the red paddle", 1241, 500, 0, 0, 0, true},
      {"below the blue paddle in its column, still in", 2, 300, 0, 2, 2, false},
      // At a wall and on a paddle at once, the vertical speed still reverses only once.
      {"top at 100 on the blue paddle resting at 98", 5, 100, 1, -2, -2, false, 98},
      {"bottom at 720 on the blue paddle resting at 622", 5, 680, 1, -2, -2, false, 622},
      {"top at 100 on the red paddle resting at 98", 1235, 100, 1, -2, -2, false, 200, 98},
      {"bottom at 720 on the red paddle resting at 622", 1235, 680, 1, -2, -2, false, 200, 622},
      {"left 0 at the top, in the blue paddle: one bounce", 0, 100, 0, 2, -2, false, 98},
  };
  for (const EdgeCase& c : cases) {
    SetUp();
    state.bluepaddle.position(0, c.blue_top);
    state.redpaddle.position(1270, c.red_top);
    state.score = 0;
    state.lost = false;
    place_ball1(c.x, c.y, {2, 2});
    apply_ball_rules(state);
    EXPECT_EQ(state.score, c.score_after) << c.what;
    EXPECT_EQ(state.ball1_speed.vx, c.vx_after) << c.what;
    EXPECT_EQ(state.ball1_speed.vy, c.vy_after) << c.what;
    EXPECT_EQ(state.lost, c.lost_after) << c.what;
    if (c.lost_after) {
      EXPECT_EQ(state.ball1.rect.x, 600) << c.what;
      EXPECT_EQ(state.ball1.rect.y, 400) << c.what;
    }
  }
}

TEST_F(BallRules, APaddleMovingOntoTheBallReturnsItEveryFrameOfOverlap) {
  place_ball1(4, 400, {-2, -2});
  state.bluepaddle.position(0, 298);  // bottom at 398, closing in from above
  state.bluepaddle_speed = 2;
  const double expected_vx[] = {2, -2.5, 2.5};  // the second return is a speed-up
  const double expected_vy[] = {2, -2, 2};
  for (int frame = 0; frame < 3; ++frame) {
    play_frame(state, out);
    EXPECT_EQ(state.score, frame + 1) << "frame " << frame;
    EXPECT_EQ(state.ball1_speed.vx, expected_vx[frame]) << "frame " << frame;
    EXPECT_EQ(state.ball1_speed.vy, expected_vy[frame]) << "frame " << frame;
  }
  EXPECT_FALSE(state.lost);
}

// Speed after the return that brought the score to n, for n = 1 ... 10.
TEST_F(BallRules, TheFirstBallSpeedsUpAtSetScoresAndLevelsUpAt11) {
  const double magnitude_after[] = {2,       2.5,     2.5,       3.125,     3.125,
                                    3.90625, 3.90625, 4.8828125, 4.8828125, 7.32421875};
  for (int n = 1; n <= 10; ++n) {
    // Into the red paddle when heading right, into the blue one when heading left.
    const bool heading_right = state.ball1_speed.vx > 0;
    state.ball1.set_position(heading_right ? 1235 : 5, 220);
    write_lines(apply_ball_rules(state), out);
    ASSERT_EQ(state.score, n);
    EXPECT_EQ(std::abs(state.ball1_speed.vx), magnitude_after[n - 1]) << "score " << n;
    EXPECT_EQ(state.ball1_speed.vx > 0, !heading_right) << "score " << n << " reverses";
    EXPECT_EQ(std::abs(state.ball1_speed.vy), 2) << "score " << n;
  }
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(state.level, 1);

  state.ball1.set_position(state.ball1_speed.vx > 0 ? 1235 : 5, 220);
  write_lines(apply_ball_rules(state), out);
  EXPECT_EQ(state.score, 11);
  EXPECT_EQ(out.str(), "level 2\n");
  EXPECT_EQ(state.level, 2);
  ASSERT_TRUE(state.ball2.has_value());
  for (const Ball* ball : {&state.ball1, &*state.ball2}) {
    EXPECT_EQ(ball->rect.x, 640);
    EXPECT_GE(ball->rect.y, 140);
    EXPECT_LE(ball->rect.y, 600);
  }
  EXPECT_EQ(state.ball1_speed, (Velocity{-1, 1}));
  EXPECT_EQ(state.ball2_speed, (Velocity{1, 1}));

  // Both balls now move one pixel a frame, and the line is written only once.
  const Rect ball1_before = state.ball1.rect, ball2_before = state.ball2->rect;
  play_frame(state, out);
  EXPECT_EQ(state.ball1.rect.x, ball1_before.x - 1);
  EXPECT_EQ(state.ball1.rect.y, ball1_before.y + 1);
  EXPECT_EQ(state.ball2->rect.x, ball2_before.x + 1);
  EXPECT_EQ(state.ball2->rect.y, ball2_before.y + 1);
  EXPECT_EQ(out.str(), "level 2\n");
}

TEST(SpeedUps, OnlyTheSetScoresChangeTheSpeed) {
  for (int score = 0; score <= 40; ++score) {
    const double expected = score == 10                                                   ? 1.5
                            : (score >= 2 && score <= 8 && score % 2 == 0) || score == 20 ? 1.25
                                                                                          : 1.0;
    EXPECT_EQ(ball1_speedup(score), expected) << "score " << score;
  }
}

TEST(StartingHeights, OnlyTheFirstBallOfARunMayStartAbove140) {
  struct Draws {
    const char* what;
    RandomDraw draw;
    int first, after_restart, ball2_at_level2, ball1_at_level2;
  };
  int drawn = 0;
  const Draws cases[] = {
      {"the lowest heights", [](int lowest, int) { return lowest; }, 120, 140, 140, 140},
      {"the highest heights", [](int, int highest) { return highest; }, 600, 600, 600, 600},
      // Told apart by the order of the draws: the second ball is placed first.
      {"in the order drawn", [&drawn](int lowest, int) { return lowest + 10 * drawn++; }, 120, 150,
       160, 170},
  };
  for (const Draws& c : cases) {
    std::vector<std::pair<int, int>> asked;
    const RandomDraw draw = [&](int lowest, int highest) {
      asked.emplace_back(lowest, highest);
      return c.draw(lowest, highest);
    };
    GameState state{0, draw};
    EXPECT_EQ(state.ball1.rect.y, c.first) << c.what;
    restart(state, draw);
    EXPECT_EQ(state.ball1.rect.y, c.after_restart) << c.what;
    level2(state, draw);
    EXPECT_EQ(state.ball2->rect.y, c.ball2_at_level2) << c.what;
    EXPECT_EQ(state.ball1.rect.y, c.ball1_at_level2) << c.what;
    const std::vector<std::pair<int, int>> ranges{{120, 600}, {140, 600}, {140, 600}, {140, 600}};
    EXPECT_EQ(asked, ranges) << c.what;
  }
}

// A game that has just reached level 2, with the paddles at their starting places.
void reach_level_two(GameState& state) {
  state.score = 10;
  level2(state);
  state.score = 11;
}

struct TwentyCase {
  const char* what;
  bool first_ball_hits;
  Velocity ball1_after, ball2_after;
};

TEST(LevelTwo, TheBallThatMakesTwentySpeedsUp) {
  const TwentyCase cases[] = {
      {"first ball returns to 20", true, {3.75, -3}, {-3, 3}},
      {"second ball returns to 20", false, {-3, 3}, {3.75, -3}},
  };
  for (const TwentyCase& c : cases) {
    GameState state{1};
    reach_level_two(state);
    state.score = 19;
    state.ball1_speed = {-3, 3};
    state.ball2_speed = {-3, 3};
    // The hitter sits inside the blue paddle; the other one is far from everything.
    Ball& hitter = c.first_ball_hits ? state.ball1 : *state.ball2;
    Ball& other = c.first_ball_hits ? *state.ball2 : state.ball1;
    hitter.set_position(5, 230);
    other.set_position(600, 400);
    apply_ball_rules(state);
    EXPECT_EQ(state.score, 20) << c.what;
    EXPECT_EQ(state.ball1_speed, c.ball1_after) << c.what;
    EXPECT_EQ(state.ball2_speed, c.ball2_after) << c.what;
    EXPECT_FALSE(state.lost) << c.what;
  }
}

struct SecondBallCase {
  const char* what;
  int x, y;
  int score_after;
  Velocity speed_after;
};

TEST(LevelTwo, TheSecondBallReturnsAndBouncesByTheSameEdgesAsTheFirst) {
  // The second ball moves right and down at (1, 1); the first is far from everything.
  const SecondBallCase cases[] = {
      {"left 0 inside the blue paddle: no return", 0, 220, 11, {1, -1}},
      {"left 1 inside the blue paddle: a return", 1, 220, 12, {-1, -1}},
      {"right 1280 inside the red paddle: no return", 1240, 220, 11, {1, -1}},
      {"right 1279 inside the red paddle: a return", 1239, 220, 12, {-1, -1}},
      {"top at 100 bounces", 600, 100, 11, {1, -1}},
      {"bottom at 720 bounces", 600, 680, 11, {1, -1}},
      {"in the open: nothing", 600, 300, 11, {1, 1}},
  };
  for (const SecondBallCase& c : cases) {
    GameState state{1};
    reach_level_two(state);
    state.ball1.set_position(600, 400);
    state.ball2->set_position(c.x, c.y);
    apply_ball_rules(state);
    EXPECT_EQ(state.score, c.score_after) << c.what;
    EXPECT_EQ(state.ball2_speed, c.speed_after) << c.what;
    EXPECT_EQ(state.ball1_speed, (Velocity{-1, 1})) << c.what << ": the first ball is untouched";
  }
}

TEST(LevelTwo, EitherBallGettingPastAPaddleLosesWithBothParked) {
  for (bool first_ball_out : {true, false}) {
    GameState state{1};
    reach_level_two(state);
    (first_ball_out ? state.ball1 : *state.ball2).set_position(-1, 500);
    apply_ball_rules(state);
    EXPECT_TRUE(state.lost);
    EXPECT_EQ(state.score, 11);
    EXPECT_EQ(state.ball1_speed, (Velocity{0, 0}));
    EXPECT_EQ(state.ball2_speed, (Velocity{0, 0}));
    EXPECT_EQ(state.ball1.rect.x, 600);
    EXPECT_EQ(state.ball1.rect.y, 400);
    EXPECT_EQ(state.ball2->rect.x, 700);
    EXPECT_EQ(state.ball2->rect.y, 400);
  }
}

TEST(LevelTwo, ARestartStartsANewGameAtLevelOneWithOneBall) {
  GameState state{1};
  reach_level_two(state);
  state.highscore = 5;
  state.ball1.set_position(1300, 300);
  state.redpaddle_speed = 2;
  apply_ball_rules(state);
  ASSERT_TRUE(state.lost);
  restart(state);
  EXPECT_FALSE(state.lost);
  EXPECT_EQ(state.highscore, 11);
  EXPECT_EQ(state.score, 0);
  EXPECT_EQ(state.level, 1);
  EXPECT_FALSE(state.ball2.has_value());
  EXPECT_EQ(state.ball2_speed, (Velocity{1, 1}));
  EXPECT_EQ(state.ball1_speed, (Velocity{2, 2}));
  EXPECT_EQ(state.ball1.rect.x, 640);
  EXPECT_GE(state.ball1.rect.y, 140);
  EXPECT_LE(state.ball1.rect.y, 600);
  EXPECT_EQ(state.bluepaddle.rect.y, 200);
  EXPECT_EQ(state.redpaddle.rect.y, 200);
  EXPECT_EQ(state.redpaddle_speed, 2) << "a restart leaves the paddle speeds alone";
}

TEST_F(BallRules, AfterALossOnlyThePaddlesMove) {
  state.score = 7;
  place_ball1(3, 300, {-2, 2});
  const SDL_Event w_down = testing::key_down(SDL_SCANCODE_W);
  const SDL_Event w_up = testing::key_up(SDL_SCANCODE_W);
  play_frame(state, out, std::span(&w_down, 1));
  ASSERT_FALSE(state.lost);
  play_frame(state, out);
  ASSERT_TRUE(state.lost);
  ASSERT_EQ(state.bluepaddle_speed, -2) << "W was pressed in the frame before the loss";
  play_frame(state, out, std::span(&w_up, 1));
  EXPECT_EQ(state.bluepaddle_speed, -2) << "letting go of W while lost changes nothing";
  for (int frame = 0; frame < 200; ++frame) play_frame(state, out);
  EXPECT_EQ(state.ball1.rect.x, 600);
  EXPECT_EQ(state.ball1.rect.y, 400);
  EXPECT_EQ(state.score, 7);
  EXPECT_EQ(state.highscore, 0) << "the high score waits for the restart";
  EXPECT_EQ(state.bluepaddle.rect.top(), 98) << "the moving paddle went on to its limit";
}

struct Snapshot {
  int score, highscore, level, ball1_x, ball1_y;
  bool lost;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot play_a_session(RandomSource::result_type seed, int& games_lost, int& level2_reached) {
  GameState state{seed};
  std::ostringstream out;
  FollowingPlayers players;
  games_lost = 0;
  level2_reached = 0;
  const SDL_Event space = testing::key_down(SDL_SCANCODE_SPACE);
  for (int frame = 0; frame < 20000; ++frame) {
    const bool was_lost = state.lost;
    const int level_before = state.level;
    play_frame(state, out, players.keys_for(state));
    games_lost += !was_lost && state.lost;
    level2_reached += level_before == 1 && state.level == 2;
    if (state.lost && frame % 60 == 0) testing::hear(state, space);
  }
  return {state.score,        state.highscore,    state.level,
          state.ball1.rect.x, state.ball1.rect.y, state.lost};
}

struct EventCase {
  const char* what;
  std::function<void(GameState&)> set_up;
  std::string expected;  // the events, written as in describe()
};

std::string describe(const FrameEvents& events) {
  std::ostringstream out;
  for (std::size_t at = 0; at < events.return_count; ++at) {
    out << "return " << (events.returns[at].side == Side::blue ? "blue" : "red")
        << (events.returns[at].sped_up ? " faster" : "") << "; ";
  }
  for (std::size_t at = 0; at < events.bounce_count; ++at) {
    out << "bounce at " << std::lround(events.bounces[at].across * 100) << "%; ";
  }
  if (events.loss) out << "loss; ";
  if (events.level_up) out << "level-up; ";
  return out.str();
}

void second_ball(GameState& state, int x, int y, Velocity speed) {
  state.level = 2;
  state.ball2.emplace();
  state.ball2->set_position(x, y);
  state.ball2_speed = speed;
}

TEST(FrameEvents, EachFrameTellsWhatItsRulesDid) {
  const EventCase cases[] = {
      {"a return by blue",
       [](GameState& s) {
         s.ball1.set_position(11, 220), s.ball1_speed = {-2, 2};
       },
       "return blue; "},
      {"a return by red",
       [](GameState& s) {
         s.ball1.set_position(1229, 220), s.ball1_speed = {2, 2};
       },
       "return red; "},
      {"a return that speeds the ball up",
       [](GameState& s) {
         s.score = 1, s.ball1.set_position(1229, 220), s.ball1_speed = {2, 2};
       },
       "return red faster; "},
      {"the second ball's return",
       [](GameState& s) {
         s.score = 12, s.ball1.set_position(600, 400), s.ball1_speed = {-1, 1};
         second_ball(s, 10, 220, {-1, 1});
       },
       "return blue; "},
      {"the second ball's return that makes twenty, which speeds it up",
       [](GameState& s) {
         s.score = 19, s.ball1.set_position(600, 400), s.ball1_speed = {-1, 1};
         second_ball(s, 10, 220, {-1, 1});
       },
       "return blue faster; "},
      {"a bounce off the top",
       [](GameState& s) {
         s.ball1.set_position(300, 102), s.ball1_speed = {2, -2};
       },
       "bounce at 25%; "},
      {"a bounce off the bottom",
       [](GameState& s) {
         s.ball1.set_position(940, 678), s.ball1_speed = {2, 2};
       },
       "bounce at 75%; "},
      {"a bounce and a return in one frame",
       [](GameState& s) {
         s.score = 12, s.ball1.set_position(620, 101), s.ball1_speed = {-1, -1};
         second_ball(s, 1231, 220, {1, 1});
       },
       "return red; bounce at 50%; "},
      // A ball returned and turned off the top or the bottom in one frame: its return is
      // what is heard.
      {"the first ball returned at the top",
       [](GameState& s) {
         s.bluepaddle.position(0, 98), s.ball1.set_position(7, 102), s.ball1_speed = {-2, -2};
       },
       "return blue; "},
      {"the first ball returned at the bottom",
       [](GameState& s) {
         s.redpaddle.position(1270, 622), s.ball1.set_position(1233, 678);
         s.ball1_speed = {2, 2};
       },
       "return red; "},
      {"the second ball returned at the top",
       [](GameState& s) {
         s.score = 12, s.ball1.set_position(600, 400), s.ball1_speed = {-1, 1};
         s.redpaddle.position(1270, 98), second_ball(s, 1234, 101, {1, -1});
       },
       "return red; "},
      // At the window's edge a ball is past the paddle's face: it glances off the paddle's
      // top or bottom, which is no return and no bounce off the field's edge.
      {"a glance off the blue paddle's top",
       [](GameState& s) {
         s.ball1.set_position(2, 160), s.ball1_speed = {-2, 2};
       },
       ""},
      {"a glance off the red paddle's bottom",
       [](GameState& s) {
         s.ball1.set_position(1238, 300), s.ball1_speed = {2, -2};
       },
       ""},
      {"the loss",
       [](GameState& s) {
         s.ball1.set_position(1, 500), s.ball1_speed = {-2, 2};
       },
       "loss; "},
      {"the level-up",
       [](GameState& s) {
         s.score = 10, s.ball1.set_position(11, 220), s.ball1_speed = {-7.5, 2};
       },
       "return blue; level-up; "},
      {"the second ball's return in the frame the first is lost",
       [](GameState& s) {
         s.score = 12, s.ball1.set_position(1, 500), s.ball1_speed = {-2, 2};
         second_ball(s, 1231, 220, {1, 1});
       },
       "return red; loss; "},
      {"a frame of plain travel", [](GameState& s) { s.ball1.set_position(600, 400); }, ""},
  };
  for (const EventCase& c : cases) {
    GameState state{1};
    c.set_up(state);
    std::ostringstream out;
    EXPECT_EQ(describe(testing::play_frame(state, out)), c.expected) << c.what;
  }
}

TEST(FrameEvents, APausedFrameTellsNothing) {
  GameState state{1};
  state.ball1.set_position(11, 220);
  state.ball1_speed = {-2, 2};
  state.paused = true;
  std::ostringstream out;
  EXPECT_TRUE(testing::play_frame(state, out).empty());
}

TEST(Session, SeededPlayReachesLevelTwoLosesRestartsAndRepeatsExactly) {
  int lost_a = 0, level2_a = 0, lost_b = 0, level2_b = 0;
  const Snapshot a = play_a_session(7, lost_a, level2_a);
  const Snapshot b = play_a_session(7, lost_b, level2_b);
  EXPECT_EQ(a, b) << "the same seed must give the same game";
  EXPECT_EQ(lost_a, lost_b);
  EXPECT_GE(level2_a, 1) << "following players should reach level 2";
  EXPECT_GE(lost_a, 2) << "a second ball nobody follows should lose games";
  EXPECT_GE(a.highscore, 11);
  EXPECT_LE(a.level, 2);
}

// A seed gives one game on every system: the draw is the same wherever it is built (the
// browser's library distributes otherwise), and that of GCC's library, where the tests run.
TEST(RandomDraws, TheSameNumbersAsGccsDistributionForEveryRangeTheGameDraws) {
  const std::vector<std::pair<int, int>> ranges = {
      {120, 600},
      {100, 620},
      {0, 0},
      {-5, 5},
      {0, 1},
      {1, 1 << 30},
      // Three quarters of the engine's range: about one draw in four is taken again.
      {-1610612736, 1610612735}};
  for (const auto& [lowest, highest] : ranges) {
    RandomSource ours(7), theirs(7);
    std::vector<int> drawn, expected;
    for (int i = 0; i < 5000; ++i) {
      drawn.push_back(uniform_between(ours, lowest, highest));
      const int number = uniform_between(ours, lowest, highest);
      EXPECT_GE(number, lowest);
      EXPECT_LE(number, highest);
      drawn.push_back(number);
      expected.push_back(std::uniform_int_distribution<int>{lowest, highest}(theirs));
      expected.push_back(std::uniform_int_distribution<int>{lowest, highest}(theirs));
    }
    EXPECT_EQ(drawn, expected) << lowest << " ... " << highest;
  }
}

}  // namespace
}  // namespace zerrit
