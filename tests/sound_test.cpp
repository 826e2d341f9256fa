#include "sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_fixture.h"
#include "play.h"
#include "rules.h"

namespace zerrit {
namespace {

// Sign changes of a tone: twice its cycles.
int sign_changes(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  int changes = 0;
  for (std::size_t at = from + 1; at < to; ++at) {
    changes += (samples[at - 1] < 0) != (samples[at] < 0) && samples[at] != 0;
  }
  return changes;
}

struct ToneCase {
  Tone tone;
  double seconds;
  double hertz;  // at the start
};

TEST(Tones, LengthsPitchesAndNoClicks) {
  constexpr int kRate = 48000;
  const ToneCase cases[] = {
      {Tone::ret, 0.060, 880},  {Tone::faster_return, 0.060, 1046.5}, {Tone::bounce, 0.035, 440},
      {Tone::loss, 0.500, 600}, {Tone::level_up, 0.210, 660},
  };
  for (const ToneCase& c : cases) {
    const std::vector<float> samples = synthesise(c.tone, kRate);
    EXPECT_NEAR(samples.size(), c.seconds * kRate, 2) << static_cast<int>(c.tone);
    EXPECT_LT(std::abs(samples.front()), 0.01f) << "no click at the start";
    EXPECT_LT(std::abs(samples.back()), 0.01f) << "nor at the end";
    // The first 30 ms: 2 sign changes a cycle.
    const auto window = static_cast<std::size_t>(0.030 * kRate);
    EXPECT_NEAR(sign_changes(samples, 0, window), 2 * c.hertz * 0.030, 3)
        << static_cast<int>(c.tone);
  }
  const std::vector<float> loss = synthesise(Tone::loss, kRate);
  const auto tenth = loss.size() / 10;
  EXPECT_GT(sign_changes(loss, 0, tenth), 2 * sign_changes(loss, loss.size() - tenth, loss.size()))
      << "the loss falls";
  const std::vector<float> level_up = synthesise(Tone::level_up, kRate);
  EXPECT_GT(sign_changes(level_up, level_up.size() - 4800, level_up.size()),
            sign_changes(level_up, 0, 4800))
      << "the level-up's second note is the higher";
}

TEST(Tones, BlueOnTheLeftRedOnTheRight) {
  const Gains blue = pan(0.0), red = pan(1.0), middle = pan(0.5);
  EXPECT_GT(blue.left, 4 * blue.right);
  EXPECT_GT(red.right, 4 * red.left);
  EXPECT_FLOAT_EQ(middle.left, middle.right);
}

// A flag one thread raises and another waits for. A mutex and a condition variable, not
// a semaphore or an atomic's wait, which MinGW's standard library builds without a futex
// and which are the less tried there.
class Flag {
 public:
  void raise() {
    {
      const std::lock_guard lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return raised_; });
  }
  bool raised() {
    const std::lock_guard lock(mutex_);
    return raised_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

// An opening that comes back only when the test lets it go, as a sound server that does not
// answer holds SDL's, and then mixes a buffer as SDL's audio thread would.
class HeldOpening : public AudioDevice {
 public:
  SDL_AudioDeviceID open(const SDL_AudioSpec& wanted, SDL_AudioSpec& got) override {
    begun.raise();
    let_go.wait();
    got = wanted;
    mixed.fill(1.0f);
    wanted.callback(wanted.userdata, reinterpret_cast<Uint8*>(mixed.data()),
                    static_cast<int>(sizeof mixed));
    return 7;
  }
  void close(SDL_AudioDeviceID) override { closed.raise(); }

  Flag begun, let_go, closed;
  std::array<float, 2 * 512> mixed{};
};

TEST(SoundOpening, ASoundGivenUpOnLeavesItsOpenerAllItWritesAndTheClosingOfTheDevice) {
  const auto device = std::make_shared<HeldOpening>();
  {
    Sound sound(true, device);
    device->begun.wait();
    sound.silence();
  }  // gone while its device is still opening: it does not wait for a server that never answers
  EXPECT_FALSE(device->closed.raised());
  device->let_go.raise();
  device->closed.wait();
  // Silence, mixed into the opener's own mixer (the sanitizer build tells any freed one).
  EXPECT_EQ(std::count(device->mixed.begin(), device->mixed.end(), 0.0f),
            static_cast<long>(device->mixed.size()));
}

// A device that opens at once and counts its openings and closings; the test mixes its
// buffers as SDL's audio thread would.
// One buffer of 512 frames, the left and the right sample of each in turn.
using Buffer = std::array<float, 2 * 512>;

class CountedDevice : public AudioDevice {
 public:
  SDL_AudioDeviceID open(const SDL_AudioSpec& wanted, SDL_AudioSpec& got) override {
    got = opened_as_ = wanted;
    ++opens;
    return 9;
  }
  void close(SDL_AudioDeviceID) override { ++closes; }

  Buffer mix_buffer() {
    Buffer buffer{};
    opened_as_.callback(opened_as_.userdata, reinterpret_cast<Uint8*>(buffer.data()),
                        static_cast<int>(sizeof buffer));
    return buffer;
  }
  void mix_buffers(int count) {
    for (int at = 0; at < count; ++at) mix_buffer();
  }

  std::atomic<int> opens{0}, closes{0};

 private:
  SDL_AudioSpec opened_as_{};
};

// The loudest sample of one side of a buffer: 0 for the left, 1 for the right.
float loudest(const Buffer& buffer, std::size_t side) {
  float most = 0;
  for (std::size_t at = side; at < buffer.size(); at += 2) {
    most = std::max(most, std::abs(buffer[at]));
  }
  return most;
}

// The real game, uncapped, playing into the counted device.
std::unique_ptr<Game> game_on_the_counted_device(std::ostream& out,
                                                 const std::shared_ptr<CountedDevice>& device) {
  auto game = std::make_unique<Game>(GameOptions{
      .seed = 3, .frame_cap = 0, .font_path = ZERRIT_TEST_FONT, .out = &out, .audio = device});
  EXPECT_TRUE(game->sound.wait_until_settled(std::chrono::seconds(10))) << "the device opens";
  return game;
}

// Long enough for the sound's thread to do what it was asked, on any machine.
constexpr auto kAWhile = std::chrono::seconds(10);

TEST(SoundDevice, OpenWhileSoundsMayComeAndClosedOnceTheLastOneHasEnded) {
  const auto device = std::make_shared<CountedDevice>();
  Sound sound(true, device);
  ASSERT_TRUE(sound.wait_until_settled(kAWhile));
  ASSERT_EQ(device->opens, 1) << "open from the start, for the game in play";

  FrameEvents loss;
  loss.loss = true;
  sound.play(loss);
  sound.expect_sounds(false);  // lost: nothing more may come
  for (int buffer = 0; buffer < 20; ++buffer) {
    device->mix_buffers(1);
    EXPECT_EQ(device->closes, 0) << "closed while the loss's sweep still sounds, at buffer "
                                 << buffer;
  }
  device->mix_buffers(40);  // half a second of 512-sample buffers: the sweep has ended
  ASSERT_TRUE(sound.wait_until_settled(kAWhile));
  EXPECT_EQ(device->closes, 1) << "closed once silent";
  sound.play(loss);
  EXPECT_EQ(sound.tones_started(), 1u) << "nothing starts while closed";

  sound.expect_sounds(true);  // a new game
  ASSERT_TRUE(sound.wait_until_settled(kAWhile));
  EXPECT_EQ(device->opens, 2) << "open again ahead of the new game's sounds";

  sound.toggle_mute();
  device->mix_buffers(1);  // the silencing, taken by the audio thread
  ASSERT_TRUE(sound.wait_until_settled(kAWhile));
  EXPECT_EQ(device->closes, 2) << "muted, nothing may sound";
  sound.toggle_mute();
  ASSERT_TRUE(sound.wait_until_settled(kAWhile));
  EXPECT_EQ(device->opens, 3) << "unmuted in play";
}

TEST(SoundDevice, MTwiceWhileNoSoundMayComeLeavesItClosed) {
  for (const bool lost : {false, true}) {
    const char* what = lost ? "lost, after the sweep" : "paused";
    const auto device = std::make_shared<CountedDevice>();
    Sound sound(true, device);
    ASSERT_TRUE(sound.wait_until_settled(kAWhile));
    if (lost) {
      FrameEvents loss;
      loss.loss = true;
      sound.play(loss);
    } else {
      sound.silence();
    }
    sound.expect_sounds(false);
    device->mix_buffers(60);  // the sweep to its end, or the silencing
    ASSERT_TRUE(sound.wait_until_settled(kAWhile));
    ASSERT_EQ(device->closes, 1) << what;

    sound.toggle_mute();
    sound.toggle_mute();
    ASSERT_TRUE(sound.wait_until_settled(kAWhile));
    EXPECT_FALSE(sound.muted()) << what;
    EXPECT_EQ(device->opens, 1) << what
                                << ": M twice device->opens nothing while no sound may come";
    sound.expect_sounds(true);  // play again
    ASSERT_TRUE(sound.wait_until_settled(kAWhile));
    EXPECT_EQ(device->opens, 2) << what << ": open again once play goes on";
  }
}

struct QuietCase {
  const char* what;
  bool by_a_loss;          // else by M
  SDL_Scancode undone_by;  // the key that lets sounds come again: M again, or Space's new game
};
constexpr QuietCase kQuietCases[] = {
    {"muted by M", false, SDL_SCANCODE_M},
    {"lost", true, SDL_SCANCODE_SPACE},
};

// Takes the game out of hearing: M, or the first ball past the red paddle far below it.
void quieten(Game& game, const QuietCase& c) {
  if (c.by_a_loss) {
    game.state.ball1.set_position(1262, 600);
    game.state.ball1_speed = {2, 2};
  } else {
    SDL_Event m = testing::key_down(SDL_SCANCODE_M);
    SDL_PushEvent(&m);
  }
  game.run_frame();
}

TEST(SoundOfTheGame, MOrALossClosesTheDeviceUntilSoundsMayComeAgain) {
  for (const QuietCase& c : kQuietCases) {
    const auto device = std::make_shared<CountedDevice>();
    std::ostringstream out;
    const auto game = game_on_the_counted_device(out, device);
    quieten(*game, c);
    ASSERT_TRUE(c.by_a_loss ? game->state.lost : game->sound.muted()) << c.what;
    device->mix_buffers(60);  // the loss's sweep to its end, or the silencing
    for (int frame = 0; frame < 100; ++frame) game->run_frame();
    ASSERT_TRUE(game->sound.wait_until_settled(kAWhile));
    EXPECT_EQ(device->closes, 1) << c.what << ": closed";
    for (int frame = 0; frame < 100; ++frame) game->run_frame();
    ASSERT_TRUE(game->sound.wait_until_settled(kAWhile));
    EXPECT_EQ(device->opens, 1) << c.what << ": not opened again while no sound may come";

    SDL_Event key = testing::key_down(c.undone_by);
    SDL_PushEvent(&key);
    game->run_frame();
    ASSERT_TRUE(game->sound.wait_until_settled(kAWhile));
    EXPECT_EQ(device->opens, 2) << c.what << ": open again ahead of the sounds to come";
  }
}

TEST(SoundOfTheGame, MTwiceWhileThePausedGameSleepsLeavesTheDeviceClosed) {
  const auto device = std::make_shared<CountedDevice>();
  std::ostringstream out;
  // Capped, as played: paused, the game sleeps in its wait for events and plays no frame.
  Game game({.seed = 3, .font_path = ZERRIT_TEST_FONT, .out = &out, .audio = device});
  ASSERT_TRUE(game.sound.wait_until_settled(kAWhile));
  SDL_Event p = testing::key_down(SDL_SCANCODE_P);
  SDL_PushEvent(&p);
  game.run_frame();  // hears P
  game.run_frame();  // shows the paused picture
  ASSERT_TRUE(game.shown_paused);
  device->mix_buffers(1);  // the silencing
  ASSERT_TRUE(game.sound.wait_until_settled(kAWhile));
  ASSERT_EQ(device->closes, 1) << "closed while paused";

  SDL_Event m = testing::key_down(SDL_SCANCODE_M);
  SDL_PushEvent(&m);
  SDL_PushEvent(&m);
  game.run_frame();  // the wait hears both
  ASSERT_TRUE(game.state.paused);
  ASSERT_FALSE(game.sound.muted());
  ASSERT_TRUE(game.sound.wait_until_settled(kAWhile));
  EXPECT_EQ(device->opens, 1) << "M twice while paused device->opens nothing";

  SDL_PushEvent(&p);
  game.run_frame();  // resumes
  game.run_frame();
  ASSERT_FALSE(game.state.paused);
  ASSERT_TRUE(game.sound.wait_until_settled(kAWhile));
  EXPECT_EQ(device->opens, 2) << "open again once play goes on";
}

TEST(SoundOfTheGame, ABounceIsHeardWhereItHappenedAcrossTheField) {
  for (const int x : {150, 640, 1100}) {
    std::ostringstream out;
    const auto device = std::make_shared<CountedDevice>();
    const auto game = game_on_the_counted_device(out, device);
    game->state.ball1.set_position(x, 102);
    game->state.ball1_speed = {2, -2};
    game->run_frame();  // up to the top, and off it
    ASSERT_EQ(game->events.bounce_count, 1u);
    const Rect& ball = game->state.ball1.rect;
    const Gains expected = pan((ball.x + ball.w / 2.0) / kWindowWidth);
    const Buffer buffer = device->mix_buffer();
    const float left = loudest(buffer, 0), right = loudest(buffer, 1);
    ASSERT_GT(left + right, 0.1f) << "the bounce sounds";
    EXPECT_NEAR(right / (left + right), expected.right / (expected.left + expected.right), 0.01)
        << "a bounce at x " << ball.x << ", heard this much on the right";
  }
}

struct PitchCase {
  const char* what;
  std::function<void(GameState&)> set_up;
  double hertz;
};

// The pitch heard over the first 50 ms of what the device plays next, by its left channel.
double heard_hertz(CountedDevice& device) {
  std::vector<float> left;
  for (int buffer = 0; buffer < 5; ++buffer) {
    const Buffer mixed = device.mix_buffer();
    for (std::size_t at = 0; at < mixed.size(); at += 2) left.push_back(mixed[at]);
  }
  constexpr double kSeconds = 0.050;
  constexpr int kRate = 48000;  // the rate the sound asks for, which the counted device takes
  return sign_changes(left, 0, static_cast<std::size_t>(kSeconds * kRate)) / (2 * kSeconds);
}

TEST(SoundOfTheGame, AReturnThatSpeedsTheBallUpIsHeardHigher) {
  const PitchCase cases[] = {
      {"the first ball's return to 1",
       [](GameState& s) {
         s.ball1.set_position(1229, 220), s.ball1_speed = {2, 2};
       },
       880},
      {"the first ball's return to 2, which speeds it up",
       [](GameState& s) {
         s.score = 1, s.ball1.set_position(1229, 220), s.ball1_speed = {2, 2};
       },
       1046.5},
      {"the second ball's return to 20, which speeds it up",
       [](GameState& s) {
         level2(s);
         s.score = 19, s.ball1.set_position(600, 400);
         s.ball2->set_position(10, 220), s.ball2_speed = {-1, 1};
       },
       1046.5},
  };
  for (const PitchCase& c : cases) {
    std::ostringstream out;
    const auto device = std::make_shared<CountedDevice>();
    const auto game = game_on_the_counted_device(out, device);
    c.set_up(game->state);
    game->run_frame();
    ASSERT_EQ(game->events.return_count, 1u) << c.what;
    ASSERT_EQ(game->events.bounce_count, 0u) << c.what;
    EXPECT_NEAR(heard_hertz(*device), c.hertz, 40) << c.what;
  }
}

struct CutCase {
  const char* what;
  bool level_up;  // else the loss
  SDL_Scancode key;
};

TEST(SoundOfTheGame, MAndThePauseCutWhatIsPlaying) {
  const CutCase cases[] = {
      {"M during the level-up's notes", true, SDL_SCANCODE_M},
      {"the pause during the level-up's notes", true, SDL_SCANCODE_P},
      {"M during the loss's sweep", false, SDL_SCANCODE_M},
  };
  for (const CutCase& c : cases) {
    std::ostringstream out;
    const auto device = std::make_shared<CountedDevice>();
    const auto game = game_on_the_counted_device(out, device);
    if (c.level_up) {
      game->state.score = kLevelUpScore - 1;
      game->state.ball1.set_position(1229, 220);  // on its way into the red paddle
    } else {
      game->state.ball1.set_position(1262, 600);  // past it, far below
    }
    game->state.ball1_speed = {2, 2};
    game->run_frame();
    ASSERT_TRUE(c.level_up ? game->events.level_up : game->events.loss) << c.what;
    const Buffer playing = device->mix_buffer();
    ASSERT_GT(loudest(playing, 0), 0.1f) << c.what << ": heard";
    SDL_Event key = testing::key_down(c.key);
    SDL_PushEvent(&key);
    game->run_frame();
    const Buffer after = device->mix_buffer();
    EXPECT_EQ(std::max(loudest(after, 0), loudest(after, 1)), 0.0f)
        << c.what << ": silent from the next buffer on";
  }
}

// A device that opens only while it is there, as a sound server that may be down or
// restarting; it keeps when each try to open it began.
class ComingAndGoing : public AudioDevice {
 public:
  static constexpr SDL_AudioDeviceID kDevice = 5;

  explicit ComingAndGoing(Retries retries) : retries_(retries) {}
  SDL_AudioDeviceID open(const SDL_AudioSpec& wanted, SDL_AudioSpec& got) override {
    {
      const std::lock_guard lock(trying);
      tries.push_back(std::chrono::steady_clock::now());
    }
    if (!there) return 0;
    got = wanted;
    ++opens;
    return kDevice;
  }
  void close(SDL_AudioDeviceID) override {}
  Retries retries() const override { return retries_; }

  std::size_t tried() {
    const std::lock_guard lock(trying);
    return tries.size();
  }

  std::atomic<bool> there{false};
  std::atomic<int> opens{0};
  std::mutex trying;
  std::vector<std::chrono::steady_clock::time_point> tries;

 private:
  const Retries retries_;
};

// Whether what is counted reaches `count` within a while.
bool reaches(const std::function<std::size_t()>& counted, std::size_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (counted() < count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(SoundDevice, OneThatFailsOrIsLostIsTriedAgainLessAndLessOftenWhileSoundsMayCome) {
  using std::chrono::milliseconds;
  constexpr milliseconds kFirst(20), kMost(80);
  const auto device = std::make_shared<ComingAndGoing>(AudioDevice::Retries{kFirst, kMost});
  const auto tried = [&] { return device->tried(); };
  const auto opened = [&] { return static_cast<std::size_t>(device->opens.load()); };
  Sound sound(true, device);
  ASSERT_TRUE(reaches(tried, 3)) << "no sound server at the start: tried again";
  device->there = true;
  FrameEvents bounce;
  bounce.bounce_count = 1;
  const auto heard = [&] {
    sound.play(bounce);
    return sound.tones_started();
  };
  ASSERT_TRUE(reaches(heard, 1)) << "the server up: heard";

  device->there = false;  // the server restarts, and the device is lost
  SDL_Event removed{};
  removed.adevice.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = ComingAndGoing::kDevice;
  const std::size_t before = tried();
  sound.handle(removed);
  // Twelve tries take 20 + 40 + 9 × 80 ms at the least; twice as long apart each time, they
  // would take 41 s.
  ASSERT_TRUE(reaches(tried, before + 12)) << "the lost device tried again";
  {
    const std::lock_guard lock(device->trying);
    milliseconds least = kFirst;
    for (std::size_t at = before + 1; at < before + 12; ++at) {
      EXPECT_GE(device->tries[at] - device->tries[at - 1], least) << "try " << at - before;
      least = std::min(2 * least, kMost);
    }
  }

  sound.expect_sounds(false);  // paused
  ASSERT_TRUE(sound.wait_until_settled(std::chrono::seconds(10)));
  const std::size_t paused = tried();
  std::this_thread::sleep_for(5 * kMost);
  EXPECT_EQ(tried(), paused) << "tried while no sounds may come";

  device->there = true;
  sound.expect_sounds(true);
  EXPECT_TRUE(reaches(opened, 2)) << "open again, in play";
  EXPECT_TRUE(reaches(heard, 2)) << "heard again";
}

TEST(SoundDevice, AFailingDeviceIsNotTriedWhileMutedOrLost) {
  using std::chrono::milliseconds;
  constexpr milliseconds kFirst(20), kMost(80);
  for (const QuietCase& c : kQuietCases) {
    const auto device = std::make_shared<ComingAndGoing>(AudioDevice::Retries{kFirst, kMost});
    const auto tried = [&] { return device->tried(); };
    std::ostringstream out;
    Game game(
        {.seed = 3, .frame_cap = 0, .font_path = ZERRIT_TEST_FONT, .out = &out, .audio = device});
    ASSERT_TRUE(reaches(tried, 2)) << c.what << ": tried again in play";
    quieten(game, c);
    ASSERT_TRUE(game.sound.wait_until_settled(kAWhile));
    const std::size_t quiet = tried();
    for (int frame = 0; frame < 5; ++frame) {
      std::this_thread::sleep_for(kMost);
      game.run_frame();
    }
    EXPECT_EQ(tried(), quiet) << c.what << ": tried while no sound may come";

    SDL_Event key = testing::key_down(c.undone_by);
    SDL_PushEvent(&key);
    game.run_frame();
    EXPECT_TRUE(reaches(tried, quiet + 1)) << c.what << ": tried again once sounds may come";
  }
}

TEST(SoundDevice, ADeviceThatOpensIsTriedAgainSoonAfterItsNextLoss) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  // Waits that double from 10 ms with no most in sight: the eighth failure waits 1.28 s.
  constexpr milliseconds kFirst(10), kMost(std::chrono::hours(1));
  constexpr std::size_t kFailures = 8;
  const auto device = std::make_shared<ComingAndGoing>(AudioDevice::Retries{kFirst, kMost});
  const auto tried = [&] { return device->tried(); };
  device->there = true;
  Sound sound(true, device);
  FrameEvents bounce;
  bounce.bounce_count = 1;
  const auto heard = [&] {
    sound.play(bounce);
    return sound.tones_started();
  };
  ASSERT_TRUE(reaches(heard, 1));
  SDL_Event removed{};
  removed.adevice.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = ComingAndGoing::kDevice;

  // The sound server restarts and stays down a while.
  device->there = false;
  const std::size_t before = tried();
  sound.handle(removed);
  ASSERT_TRUE(reaches(tried, before + kFailures));
  device->there = true;
  ASSERT_TRUE(reaches(heard, 2)) << "heard once the server is back";
  Clock::duration longest_wait{};
  {
    // The try that opened it came after the longest wait so far.
    const std::lock_guard lock(device->trying);
    longest_wait = device->tries.back() - device->tries[device->tries.size() - 2];
  }

  // It restarts a second time, and is back by the first try.
  const Clock::time_point lost_again = Clock::now();
  sound.handle(removed);
  ASSERT_TRUE(reaches(heard, 3)) << "heard after the second restart";
  const std::lock_guard lock(device->trying);
  EXPECT_LT(device->tries.back() - lost_again, longest_wait)
      << "the waits start again from the first once the device opens";
}

using SoundInPlay = testing::RealGame;

TEST_F(SoundInPlay, MMutesWhatWouldBeHeardWhileTheEventsAreStillRead) {
  ASSERT_TRUE(game->sound.wait_until_settled(std::chrono::seconds(5)));
  state().ball1.set_position(1229, 220);
  state().ball1_speed = {2, 2};
  game->run_frame();
  EXPECT_EQ(game->events.return_count, 1u);
  EXPECT_EQ(game->sound.tones_started(), 1u) << "the return is heard";

  SDL_Event m = testing::key_down(SDL_SCANCODE_M);
  SDL_PushEvent(&m);
  game->run_frame();
  ASSERT_TRUE(game->sound.muted());
  state().ball1.set_position(1229, 220);
  state().ball1_speed = {2, 2};
  game->run_frame();
  EXPECT_EQ(game->events.return_count, 1u) << "the events are still read";
  EXPECT_EQ(game->sound.tones_started(), 1u) << "but nothing more is heard";
}

struct MuteKeyCase {
  const char* what;
  SDL_Event key;
};

TEST_F(SoundInPlay, MMutesAndUnmutesByItsPlaceOrByItsLetter) {
  const MuteKeyCase cases[] = {
      {"M", testing::key_down(SDL_SCANCODE_M)},
      {"the key in M's place on a Russian layout",
       testing::key_event(SDL_KEYDOWN, SDL_SCANCODE_M, false, 0x044C)},
      {"M typed by the key in the semicolon's place (French)",
       testing::key_event(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, false, SDLK_m)},
  };
  for (const MuteKeyCase& c : cases) {
    for (const bool muted : {true, false}) {
      SDL_Event key = c.key;
      SDL_PushEvent(&key);
      game->run_frame();
      EXPECT_EQ(game->sound.muted(), muted) << c.what;
    }
  }
}

}  // namespace
}  // namespace zerrit
