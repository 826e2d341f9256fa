#include "game_state.h"

#include <cstdint>

namespace zerrit {

int uniform_between(RandomSource& random, int lowest, int highest) {
  const auto range = static_cast<std::uint32_t>(highest) - static_cast<std::uint32_t>(lowest) + 1;
  auto product = std::uint64_t{static_cast<std::uint32_t>(random())} * range;
  auto low = static_cast<std::uint32_t>(product);
  if (low < range) {
    // The few products that would favour some numbers are drawn again.
    const std::uint32_t threshold = -range % range;
    while (low < threshold) {
      product = std::uint64_t{static_cast<std::uint32_t>(random())} * range;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<int>(static_cast<std::uint32_t>(lowest) +
                          static_cast<std::uint32_t>(product >> 32));
}

GameState::GameState(RandomSource::result_type seed, Uint32 format)
    : GameState(seed, RandomDraw{}, format) {}

GameState::GameState(RandomDraw chooser, Uint32 format)
    : GameState(0, std::move(chooser), format) {}

GameState::GameState(RandomSource::result_type seed, RandomDraw chooser, Uint32 format)
    : random(seed),
      draw(std::move(chooser)),
      pixel_format(format),
      bluepaddle(kBlue, kPaddleHeight, format),
      redpaddle(kRed, kPaddleHeight, format),
      ball1(format) {
  bluepaddle.position(kBluePaddleX, kPaddleStartY);
  redpaddle.position(kRedPaddleX, kPaddleStartY);
  ball1.set_position(kBallStartX, random_between(kFirstBallLowestY, kBallHighestY));
  paddles.add(bluepaddle);
  paddles.add(redpaddle);
  balls.add(ball1);
}

void move_balls(GameState& state) {
  state.ball1.move(state.ball1_speed.vx, state.ball1_speed.vy);
  if (state.level == 2) state.ball2->move(state.ball2_speed.vx, state.ball2_speed.vy);
}

void move_paddles(GameState& state) {
  state.bluepaddle.move(0, state.bluepaddle_speed);
  state.redpaddle.move(0, state.redpaddle_speed);
}

}  // namespace zerrit
