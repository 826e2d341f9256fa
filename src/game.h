// The running program: platform, window, frame clock, game state and heads-up display.
#pragma once

#include <SDL.h>

#include <ostream>

#include "frame_clock.h"
#include "game_state.h"
#include "hud.h"
#include "sdl_handles.h"

namespace zerrit {

inline constexpr int kFrameCap = 120;

// Initialises SDL and SDL_ttf for as long as it lives.
class SdlSession {
 public:
  SdlSession();
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
};

struct GameOptions {
  RandomSource::result_type seed;
  int frame_cap = kFrameCap;  // 0 runs uncapped
  const char* font_path = kFontFile;
  std::ostream* out = nullptr;  // where the level-up line goes; standard output when null
};

class Game {
 public:
  explicit Game(const GameOptions& options);

  // One pass of the frame loop, all twelve stages.
  void run_frame();
  bool running() const { return state.running; }

  SdlSession sdl;
  WindowPtr window;
  SDL_Surface* screen;  // owned by the window
  FrameClock clock;
  GameState state;
  Hud hud;

 private:
  std::ostream& out_;
};

// The whole program: start-up, the frame loop until a close request, shutdown.
// Returns the process's exit status.
int run_game();

}  // namespace zerrit
