// The signal watchdog, which only POSIX systems have: the real game, its display frozen after
// SIGTERM or SIGINT.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <sstream>
#include <thread>

#include "backend.h"
#include "game.h"
#include "sdl_handles.h"

namespace zerrit {
namespace {

// A display that freezes once the game has heard a signal: at once, in the frame that shows
// the picture, or only in the shutdown, once play has ended. The window's own pixels until
// then; the signal comes as that frame's picture is put on screen.
namespace freezing_display {
int signal_number = 0;
bool frozen_in_the_shutdown = false;

[[noreturn]] void hold_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

class Freezing final : public Backend {
 public:
  explicit Freezing(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}
  ~Freezing() override {
    if (frozen_in_the_shutdown) hold_forever();
  }
  static std::unique_ptr<Backend> open(SDL_Window* window, WindowSystem& system,
                                       UpdateWindow update_window) {
    return std::make_unique<Freezing>(open_window_pixels(window, system, update_window));
  }

  void resize() override { backend_->resize(); }
  SDL_Surface* direct_picture() const override { return backend_->direct_picture(); }
  Uint32 pixel_format() const override { return backend_->pixel_format(); }
  bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
            bool everything) override {
    return backend_->draw(picture, changed, everything);
  }
  bool show() override {
    const bool shown = backend_->show();
    if (++shows_ == 3) {
      std::raise(signal_number);
      if (!frozen_in_the_shutdown) hold_forever();
    }
    return shown;
  }

 private:
  std::unique_ptr<Backend> backend_;
  int shows_ = 0;
};
}  // namespace freezing_display

struct FrozenDisplayCase {
  const char* what;
  int signal_number;
  bool frozen_in_the_shutdown;
  int status;
};

// The real game on the freezing display, from its start to its end; returns only where the
// display let it.
void play_until_the_display_freezes(const FrozenDisplayCase& c) {
  freezing_display::signal_number = c.signal_number;
  freezing_display::frozen_in_the_shutdown = c.frozen_in_the_shutdown;
  std::ostringstream out, errors;
  run_game({.seed = 1,
            .frame_cap = 0,
            .font_path = ZERRIT_TEST_FONT,
            .out = &out,
            .backend = freezing_display::Freezing::open,
            .sound = false},
           errors);
}

TEST(EndingSignals, AGameHeldByItsDisplayEndsSoonAfterASignalWithZeroOnceItsPlayHasEnded) {
  // Each case in a process of its own, started afresh: the watchdog is the process's.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FrozenDisplayCase cases[] = {
      {"SIGTERM, the display frozen in the frame", SIGTERM, false, 128 + SIGTERM},
      {"SIGINT, the display frozen in the frame", SIGINT, false, 128 + SIGINT},
      {"SIGTERM heard, the display frozen in the shutdown", SIGTERM, true, 0},
      {"SIGINT heard, the display frozen in the shutdown", SIGINT, true, 0},
  };
  for (const FrozenDisplayCase& c : cases) {
    EXPECT_EXIT(play_until_the_display_freezes(c), ::testing::ExitedWithCode(c.status), "")
        << c.what;
  }
}

}  // namespace
}  // namespace zerrit
