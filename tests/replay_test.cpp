// Replays: a game recorded frame by frame plays again to the same state, a replay cut anywhere
// keeps its whole seconds, and bytes that are not a replay of this game are refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "environment.h"
#include "frame_step.h"
#include "game.h"
#include "pixels.h"
#include "play.h"
#include "replay_format.h"

namespace zerrit {
namespace {

struct Recording {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint64_t> checksums;  // after each frame
  GameState end{0};
  int games = 1;
  std::size_t before_end = 0;  // the bytes of its frames, without the end's checksum and entry
};

void append(std::vector<std::uint8_t>& bytes, ReplayEncoder::Bytes made) {
  bytes.insert(bytes.end(), made.data, made.data + made.size);
}

// Players who follow the ball, look away now and then and lose, start again, and pause.
Recording record(unsigned seed, int frames) {
  Recording recording;
  ReplayEncoder encoder;
  append(recording.bytes, encoder.header({.game_version = "1.0", .seed = seed}));
  GameState state{seed};
  testing::FollowingPlayers players;
  for (int frame = 0; frame < frames; ++frame) {
    std::vector<SDL_Event> events;
    if (frame % 3000 < 2000) {
      const auto keys = players.keys_for(state);
      events.assign(keys.begin(), keys.end());
    }
    if (state.lost && frame % 30 == 0) events.push_back(testing::key_down(SDL_SCANCODE_SPACE));
    if (frame % 1000 == 500 || frame % 1000 == 530) {
      events.push_back(testing::key_down(SDL_SCANCODE_P));
    }
    const FrameCommands commands = testing::commands_of(events);
    const bool was_lost = state.lost;
    step(state, commands);
    recording.games += was_lost && !state.lost;
    append(recording.bytes, encoder.frame(commands, state));
    recording.checksums.push_back(checksum(state));
  }
  recording.before_end = recording.bytes.size();
  append(recording.bytes, encoder.end(state));
  recording.end = state;
  return recording;
}

ReplayCheck check(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  MemorySource source(bytes.data(), size);
  ReplayReader reader(source);
  return check_replay(reader);
}

TEST(Replay, AGamePlaysAgainToTheSameStateFromItsSeedAndCommands) {
  const Recording recording = record(7, 20'000);
  ASSERT_GT(recording.games, 2) << "games lost and started again";
  const ReplayCheck checked = check(recording.bytes, recording.bytes.size());
  EXPECT_TRUE(checked.whole);
  EXPECT_FALSE(checked.differs_by);
  EXPECT_EQ(checked.frames, 20'000);
  EXPECT_EQ(checked.checksum, checksum(recording.end));
  EXPECT_EQ(checked.games, recording.games);
  EXPECT_EQ(checked.best_score, std::max(recording.end.highscore, recording.end.score));
  EXPECT_LT(recording.bytes.size(), 20'000u / 120 * 40)
      << "about a checksum and a few runs a second";
}

TEST(Replay, ACutReplayKeepsEveryWholeSecondBeforeTheCut) {
  const Recording recording = record(3, 1000);
  for (std::size_t size = 1; size < recording.bytes.size(); ++size) {
    const ReplayCheck checked = check(recording.bytes, size);
    ASSERT_FALSE(checked.whole) << "cut at " << size;
    ASSERT_FALSE(checked.differs_by) << "cut at " << size;
    // Whole seconds, or the whole game where only its end entry was cut.
    ASSERT_TRUE(checked.frames % 120 == 0 || checked.frames == 1000) << "cut at " << size;
    if (checked.frames > 0) {
      ASSERT_EQ(checked.checksum, recording.checksums[checked.frames - 1]) << "cut at " << size;
    }
  }
  // Cut just before its end entry, every frame is still there; cut inside the last frames'
  // entries, the last whole second is.
  EXPECT_EQ(check(recording.bytes, recording.bytes.size() - 1).frames, 1000);
  EXPECT_EQ(check(recording.bytes, recording.before_end).frames, 960);
}

struct BadCase {
  const char* what;
  void (*spoil)(std::vector<std::uint8_t>&);
  const char* told;
};

TEST(Replay, BytesThatAreNotAReplayOfThisGameAreRefusedByName) {
  const Recording recording = record(5, 600);
  const BadCase cases[] = {
      {"not a replay", [](std::vector<std::uint8_t>& b) { b[0] = 'X'; }, "not a Zerrit replay"},
      {"a future format", [](std::vector<std::uint8_t>& b) { b[8] = 3; }, "newer than this game"},
      {"a former format", [](std::vector<std::uint8_t>& b) { b[8] = 1; }, "older than this game"},
      {"rules that differ", [](std::vector<std::uint8_t>& b) { b[9] = 7; }, "whose rules differ"},
      {"an absurd version length", [](std::vector<std::uint8_t>& b) { b[10] = 250; },
       "claims a version of 250 bytes"},
      // The first entry, after the 18 bytes of the header.
      {"a run past a second", [](std::vector<std::uint8_t>& b) { b[19] = 0x7f; }, "damaged"},
      {"an unknown entry", [](std::vector<std::uint8_t>& b) { b[18] = 'Q'; }, "damaged"},
      {"bytes after the end", [](std::vector<std::uint8_t>& b) { b.push_back(0); },
       "past the game's end"},
      {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }, "empty"},
  };
  for (const BadCase& c : cases) {
    std::vector<std::uint8_t> bytes = recording.bytes;
    c.spoil(bytes);
    try {
      check(bytes, bytes.size());
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ReplayError& error) {
      EXPECT_NE(error.what.find(c.told), std::string::npos) << c.what << ": " << error.what;
    }
  }
}

TEST(Replay, AChangedByteIsFoundByTheFirstChecksumAfterIt) {
  Recording recording = record(5, 600);
  // A bit of the first second's checksum, as a disk's fault would change it.
  std::vector<std::uint8_t> bytes = recording.bytes;
  const std::size_t first_checksum = std::string(bytes.begin(), bytes.end()).find('S', 18);
  ASSERT_NE(first_checksum, std::string::npos);
  bytes[first_checksum + 3] ^= 0x01;  // a bit of the first second's checksum
  const ReplayCheck checked = check(bytes, bytes.size());
  ASSERT_TRUE(checked.differs_by);
  EXPECT_EQ(*checked.differs_by, 120);
}

// The real game recorded to a file as players play it by keys, then shown from that file in a
// second game: every frame's picture the same, and the same game at the end.
TEST(ReplayFile, ARecordedGameShowsAgainFrameForFrame) {
  testing::set_environment("SDL_AUDIODRIVER", "dummy");
  const std::string path = ::testing::TempDir() + "zerrit-recorded.zrp";
  std::ostringstream out;
  GameState played{0};
  std::vector<std::uint64_t> pictures;
  // Each game's frames end 1/120 s apart, so both show the same frame rate.
  const auto steady_clock = [] {
    return [now = FrameClock::Clock::time_point{}]() mutable {
      return now += std::chrono::microseconds(8'333);
    };
  };
  {
    Game game({.seed = 21,
               .frame_cap = 0,
               .font_path = ZERRIT_TEST_FONT,
               .out = &out,
               .now = steady_clock(),
               .sound = false,
               .record = path.c_str()});
    testing::FollowingPlayers players;
    for (int frame = 0; frame < 2400; ++frame) {
      std::vector<SDL_Event> events;
      if (frame < 1000 || frame >= 1800) {  // between, the players look away, and lose
        const auto keys = players.keys_for(game.state);
        events.assign(keys.begin(), keys.end());
      }
      if (game.state.lost && frame % 40 == 0)
        events.push_back(testing::key_down(SDL_SCANCODE_SPACE));
      if (frame == 700 || frame == 760) events.push_back(testing::key_down(SDL_SCANCODE_P));
      for (SDL_Event& event : events) SDL_PushEvent(&event);
      game.run_frame();
      pictures.push_back(testing::picture_hash(game.screen()));
    }
    played = game.state;
    game.finish();
  }
  ASSERT_GT(played.highscore, 0) << "a game lost and a new one started";

  Game shown({.seed = 99,
              .frame_cap = 0,
              .font_path = ZERRIT_TEST_FONT,
              .out = &out,
              .now = steady_clock(),
              .sound = false,
              .replay = path.c_str()});
  for (std::size_t frame = 0; frame < pictures.size(); ++frame) {
    SDL_Event key = testing::key_down(SDL_SCANCODE_W);  // steers nothing in a replay
    SDL_PushEvent(&key);
    shown.run_frame();
    ASSERT_EQ(testing::picture_hash(shown.screen()), pictures[frame]) << "frame " << frame;
  }
  EXPECT_EQ(shown.state, played);
  shown.run_frame();
  EXPECT_FALSE(shown.running()) << "the replay's end ends the game";
  std::remove(path.c_str());
}

}  // namespace
}  // namespace zerrit
