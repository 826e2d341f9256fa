// Everything the play knows, as one plain value: it copies, compares and steps, and holds no
// picture, no pointer and nothing on the heap. The rules run headless on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

#include "ball.h"
#include "paddles.h"
#include "rect.h"

namespace zerrit {

// The playing field beneath the heads-up band, in the picture of kWindowWidth × kWindowHeight.
inline constexpr int kFieldTop = 100;
inline constexpr int kFieldBottom = 720;
inline constexpr int kFieldLeft = 0;
inline constexpr int kFieldRight = 1280;

inline constexpr int kPaddleHeight = 100;
inline constexpr int kPaddleStartY = 200;
inline constexpr int kBluePaddleX = 0;
inline constexpr int kRedPaddleX = kWindowWidth - Paddle::kWidth;
inline constexpr int kPaddleStep = 2;

inline constexpr int kBallStartX = 640;
inline constexpr int kFirstBallLowestY = 120;  // only the very first ball of a run
inline constexpr int kBallLowestY = 140;       // every ball placed later
inline constexpr int kBallHighestY = 600;

// Pixels per frame, x to the right and y downwards.
struct Velocity {
  double vx = 0;
  double vy = 0;
  friend bool operator==(const Velocity&, const Velocity&) = default;
};

inline constexpr Velocity kBall1StartSpeed{2, 2};
inline constexpr Velocity kBall2StartSpeed{1, 1};

enum class Side { blue, red };
enum class Direction { up, down };

// A paddle press made while paused and still held: it steers once the game resumes.
struct WaitingPress {
  Side side;
  Direction direction;
  int by;  // the input that made it
  friend bool operator==(const WaitingPress&, const WaitingPress&) = default;
};
inline constexpr std::size_t kMostWaitingPresses = 16;

using RandomSource = std::mt19937;
// Chooses a whole number from lowest to highest, both included, in place of the state's own
// engine: tests hand their own to the calls that draw. Empty, the engine draws.
using RandomDraw = std::function<int(int lowest, int highest)>;

// Uniform over lowest ... highest, both included, by the same steps on every system: a seed
// gives the same game in every build, where std::uniform_int_distribution differs from one
// standard library to another. The steps are GCC's (Lemire's multiply and shift), so a seed
// keeps the game it gave before.
int uniform_between(RandomSource& random, int lowest, int highest);

struct GameState {
  // The first ball's height is the first draw.
  explicit GameState(RandomSource::result_type seed = 0, const RandomDraw& draw = {});

  RandomSource random;
  bool running = true;
  Paddle bluepaddle{kPaddleHeight};
  Paddle redpaddle{kPaddleHeight};
  Ball ball1;
  std::optional<Ball> ball2;  // from the level-up on
  Velocity ball1_speed = kBall1StartSpeed;
  Velocity ball2_speed = kBall2StartSpeed;
  int bluepaddle_speed = 0;
  int redpaddle_speed = 0;
  // The input whose press set each paddle's direction; only its release stops the paddle.
  int bluepaddle_pressed_by = 0;
  int redpaddle_pressed_by = 0;
  bool lost = false;
  int score = 0;
  int highscore = 0;
  int level = 1;
  bool paused = false;         // nothing in the field moves until the players resume
  bool keyboard_gone = false;  // the window lost the keyboard in this frame's events
  std::array<WaitingPress, kMostWaitingPresses> waiting_presses{};
  std::size_t waiting_count = 0;

  friend bool operator==(const GameState&, const GameState&) = default;
};

// Uniform over lowest ... highest, both included: from `draw` where a test gives one, else
// from the state's engine.
int random_between(GameState& state, const RandomDraw& draw, int lowest, int highest);

// One number for the whole state, the same in every build for the same state: two games that
// give different checksums have come apart.
std::uint64_t checksum(const GameState& state);

inline bool collide(const Ball& ball, const Paddle& paddle) {
  return overlaps(ball.rect, paddle.rect);
}

// Stages 5 and 6 of a frame: every ball in play, then both paddles, by their speeds.
void move_balls(GameState& state);
void move_paddles(GameState& state);

}  // namespace zerrit
