#include "game_state.h"

#include <cstdint>
#include <cstring>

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

GameState::GameState(RandomSource::result_type seed, const RandomDraw& draw) : random(seed) {
  bluepaddle.position(kBluePaddleX, kPaddleStartY);
  redpaddle.position(kRedPaddleX, kPaddleStartY);
  ball1.set_position(kBallStartX, random_between(*this, draw, kFirstBallLowestY, kBallHighestY));
}

int random_between(GameState& state, const RandomDraw& draw, int lowest, int highest) {
  if (draw) return draw(lowest, highest);
  return uniform_between(state.random, lowest, highest);
}

namespace {

// FNV-1a over whole 64-bit words, each value widened the same way on every system.
class Checksum {
 public:
  void add(std::uint64_t word) {
    for (int byte = 0; byte < 8; ++byte) {
      hash_ = (hash_ ^ ((word >> (8 * byte)) & 0xff)) * 0x100000001b3;
    }
  }
  void add(std::int64_t number) { add(static_cast<std::uint64_t>(number)); }
  void add(int number) { add(static_cast<std::int64_t>(number)); }
  void add(bool flag) { add(std::uint64_t{flag}); }
  void add(double number) {
    std::uint64_t bits = 0;  // the IEEE double's own bits (std::bit_cast is not everywhere yet)
    static_assert(sizeof bits == sizeof number);
    std::memcpy(&bits, &number, sizeof bits);
    add(bits);
  }
  void add(const Rect& rect) {
    for (const std::int32_t side : {rect.x, rect.y, rect.w, rect.h}) add(int{side});
  }
  void add(const Velocity& speed) {
    add(speed.vx);
    add(speed.vy);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325;
};

}  // namespace

std::uint64_t checksum(const GameState& state) {
  Checksum sum;
  // The engine's state is told by what it would draw next.
  RandomSource engine = state.random;
  sum.add(std::uint64_t{engine()});
  sum.add(std::uint64_t{engine()});
  sum.add(state.running);
  sum.add(state.bluepaddle.rect);
  sum.add(state.redpaddle.rect);
  sum.add(state.ball1.rect);
  sum.add(state.ball2.has_value());
  if (state.ball2) sum.add(state.ball2->rect);
  sum.add(state.ball1_speed);
  sum.add(state.ball2_speed);
  for (const int number :
       {state.bluepaddle_speed, state.redpaddle_speed, state.bluepaddle_pressed_by,
        state.redpaddle_pressed_by, state.score, state.highscore, state.level}) {
    sum.add(number);
  }
  sum.add(state.lost);
  sum.add(state.paused);
  sum.add(state.keyboard_gone);
  sum.add(static_cast<std::uint64_t>(state.waiting_count));
  for (std::size_t i = 0; i < state.waiting_count; ++i) {
    const WaitingPress& press = state.waiting_presses[i];
    sum.add(static_cast<int>(press.side));
    sum.add(static_cast<int>(press.direction));
    sum.add(press.by);
  }
  return sum.value();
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
