// The play as a value: a copy plays on exactly as the original does, and the checksum tells
// two states apart the same way in every build.
#include "game_state.h"

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>
#include <vector>

#include "environment.h"
#include "game.h"
#include "play.h"

namespace zerrit {
namespace {

// Copied as bytes, with nothing of its own elsewhere: no pointer into it, no heap.
static_assert(std::is_trivially_copyable_v<GameState>);

using testing::play_following;

TEST(PlayState, ACopyPlaysOnAsTheOriginalDoes) {
  GameState original{11};
  testing::FollowingPlayers players;
  for (int frames = 0; original.level != 2 && frames < 100'000; frames += 100) {
    play_following(original, 100, players);
  }
  ASSERT_EQ(original.level, 2) << "far enough for the second ball";

  GameState copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_EQ(checksum(copy), checksum(original));
  testing::FollowingPlayers same_players = players;
  play_following(original, 20'000, players);
  play_following(copy, 20'000, same_players);
  EXPECT_EQ(copy, original) << "the copy took the engine's place in its draws too";
  EXPECT_EQ(checksum(copy), checksum(original));
  EXPECT_GT(original.highscore, 0) << "games were lost and started again on the way";
}

TEST(PlayState, TheChecksumTellsEachPartOfTheStateApart) {
  GameState start{5};
  start.score = 4;
  const struct {
    const char* what;
    void (*change)(GameState&);
  } cases[] = {
      {"a ball a pixel lower", [](GameState& s) { s.ball1.rect.y += 1; }},
      {"a paddle a pixel lower", [](GameState& s) { s.redpaddle.rect.y += 1; }},
      {"a speed a little different", [](GameState& s) { s.ball1_speed.vx += 1.0 / 1024; }},
      {"the score", [](GameState& s) { s.score += 1; }},
      {"the high score", [](GameState& s) { s.highscore += 1; }},
      {"lost", [](GameState& s) { s.lost = true; }},
      {"paused", [](GameState& s) { s.paused = true; }},
      {"a paddle steered", [](GameState& s) { s.bluepaddle_speed = -2; }},
      {"a second ball", [](GameState& s) { s.ball2.emplace(); }},
      {"one number more drawn", [](GameState& s) { s.random(); }},
  };
  for (const auto& c : cases) {
    GameState changed = start;
    c.change(changed);
    EXPECT_NE(changed, start) << c.what;
    EXPECT_NE(checksum(changed), checksum(start)) << c.what;
  }
}

// The real game, played by keys, pausing and losing now and then, is its seed and the commands
// it stepped: the rules alone, given the same commands, reach the same state.
TEST(PlayState, TheGameIsItsSeedAndTheCommandsItStepped) {
  testing::set_environment("SDL_AUDIODRIVER", "dummy");
  std::ostringstream out;
  Game game(
      {.seed = 9, .frame_cap = 0, .font_path = ZERRIT_TEST_FONT, .out = &out, .sound = false});
  GameState replayed{9};
  testing::FollowingPlayers players;
  int pauses = 0, restarts = 0;
  for (int frame = 0; frame < 30'000; ++frame) {
    std::vector<SDL_Event> events;
    if (frame % 4000 < 500 || frame % 4000 >= 1900) {  // between, they look away, and lose
      const auto keys = players.keys_for(game.state);
      events.assign(keys.begin(), keys.end());
    }
    if (game.state.lost && frame % 50 == 0) events.push_back(testing::key_down(SDL_SCANCODE_SPACE));
    if (frame % 4000 == 100 || frame % 4000 == 160) {
      events.push_back(testing::key_down(SDL_SCANCODE_P));
      events.push_back(testing::key_up(SDL_SCANCODE_P));
    }
    if (frame % 4000 == 2000) {
      events.push_back(
          testing::window_event(SDL_WINDOWEVENT_FOCUS_LOST, SDL_GetWindowID(game.window.get())));
    }
    for (SDL_Event& event : events) SDL_PushEvent(&event);
    const bool was_lost = game.state.lost;
    game.run_frame();
    pauses += game.events.paused;
    restarts += was_lost && !game.state.lost;
    step(replayed, game.stepped);
    ASSERT_EQ(replayed, game.state) << "frame " << frame;
  }
  EXPECT_GT(pauses, 5) << "P and the keyboard lost paused it";
  EXPECT_GT(restarts, 1);
}

// The same seed and the same presses give the same checksum on Linux, on Windows and in a
// browser: the number below is what every build must reach.
TEST(PlayState, ASeededGameReachesTheSameChecksumInEveryBuild) {
  GameState state{20270103};
  testing::FollowingPlayers players;
  play_following(state, 100'000, players);
  EXPECT_GT(state.highscore, 10) << "games that reached the second ball, and were lost";
  EXPECT_EQ(checksum(state), 0xae4ee4801104ed40u) << std::hex << checksum(state);
}

}  // namespace
}  // namespace zerrit
