// Everything the game knows, owned in one place. No window here: the rules run headless.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

#include "ball.h"
#include "paddles.h"
#include "sprite.h"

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
};
inline constexpr std::size_t kMostWaitingPresses = 16;

using RandomSource = std::mt19937;
// Chooses a whole number from lowest to highest, both included; tests inject their own.
using RandomDraw = std::function<int(int lowest, int highest)>;

// Uniform over lowest ... highest, both included, by the same steps on every system: a seed
// gives the same game in every build, where std::uniform_int_distribution differs from one
// standard library to another. The steps are GCC's (Lemire's multiply and shift), so a seed
// keeps the game it gave before.
int uniform_between(RandomSource& random, int lowest, int highest);

struct GameState {
  explicit GameState(RandomSource::result_type seed, Uint32 pixel_format = kDefaultPixelFormat);
  explicit GameState(RandomDraw draw, Uint32 pixel_format = kDefaultPixelFormat);
  // The draw groups point into this object, so it stays where it was made.
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  // Uniform over lowest ... highest, both included.
  int random_between(int lowest, int highest) {
    if (draw) return draw(lowest, highest);
    return uniform_between(random, lowest, highest);
  }

  RandomSource random;
  RandomDraw draw;
  Uint32 pixel_format;

  bool running = true;
  DrawGroup paddles;
  DrawGroup balls;
  Paddle bluepaddle;
  Paddle redpaddle;
  Ball ball1;
  std::unique_ptr<Ball> ball2;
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

 private:
  GameState(RandomSource::result_type seed, RandomDraw draw, Uint32 pixel_format);
};

// Stages 5 and 6 of a frame: every ball in play, then both paddles, by their speeds.
void move_balls(GameState& state);
void move_paddles(GameState& state);

}  // namespace zerrit
